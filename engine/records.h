// The workspace tree engine's records: a workspace's projects, items and citations, the query put
// to the engine and the two-level tree it answers with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace quillon_engine {

struct Project {
    std::string id;
    std::string name;
    std::string color;
};

struct Classification {
    std::string group;
    std::string label;
    std::string origin;
};

// A document the person added.
struct Source {
    std::string format;
    std::string status;
    std::string origin;
    std::optional<std::string> extent;
    std::optional<Classification> classification;
};

// A conversation; it has nothing of its own.
struct Chat { };

// A piece of work produced from sources.
struct Deliverable {
    std::string format;
    std::vector<std::string> sources;
};

// Tagged by the item's `kind`; the alternatives stand in the order their tags are listed in errors.
using Detail = std::variant<Source, Chat, Deliverable>;

struct Item {
    std::string id;
    std::string project;
    std::string title;
    std::string body;
    Detail detail;
};

// "source", "chat" or "deliverable".
std::string_view kind_text(const Detail& detail);

struct Citation {
    std::string id;
    std::string source;
    std::string used_in;
    std::string locator;
    std::string excerpt;
};

struct Catalog {
    std::vector<Project> projects;
    std::vector<Item> items;
    std::vector<Citation> citations;
};

enum class Axis : uint8_t {
    Project,
    Kind,
    Status,
    Category,
};

// An edit laid over one item before it is filtered and grouped.
struct Patch {
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<std::string> status;
    bool favourite = false;
};

struct Query {
    std::vector<Item> local_items;
    std::optional<std::vector<std::string>> open_projects;
    Axis group = Axis::Project;
    std::optional<Axis> nest;
    std::string search;
    std::string project;
    std::string kind;
    std::string status;
    bool favourites = false;
    std::unordered_map<std::string, Patch> edits;
};

struct Branch {
    std::string key;
    std::vector<std::string> ids;
};

struct Group {
    std::string key;
    std::vector<Branch> branches;
};

}
