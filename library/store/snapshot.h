// The whole library as the page sees it, built anew from the folders on every request.
#pragma once

#include "library/workflows/workflows.h"
#include "platform/json/json.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon_lib::library::store {

struct ProjectSummary {
    std::string color;
    std::string id;
    std::string name;
};

// An item's members as views, written as the item's text: one writer for an item held as a
// SnapshotItem and for one written straight from its file and entry.
struct ItemText {
    std::string_view body;
    bool body_omitted = false;
    std::string_view id;
    std::string_view kind;
    std::string_view project;
    std::string_view title;
    std::string_view format;
    // Written null where absent.
    const ampora::json::Value* classification = nullptr;
    std::string_view extent;
    std::string_view status;
    const ampora::json::Value* created_at = nullptr;
    std::optional<std::string_view> modified_at;
    // Written as an empty list where absent.
    const ampora::json::Value* sources = nullptr;
    // Whether the values' object keys are in ascending order already, as a SnapshotItem holds them.
    bool values_sorted = false;

    void append_json(std::string& out) const;
};

// One item as the page lists it. Which members are written depends on the kind: sources carry
// classification, extent, format, origin and status; deliverables format, their times and sources.
struct SnapshotItem {
    std::string body;
    // A source the listing carries no excerpt of (its body is empty): the page reads the file itself
    // when it needs one.
    bool body_omitted = false;
    std::string id;
    // "source", "deliverable" or "chat".
    std::string_view kind;
    std::string project;
    std::string title;
    std::string format;
    // Null when the source has none to show.
    ampora::json::Value classification;
    std::string extent;
    std::string status;
    std::optional<ampora::json::Value> created_at;
    std::optional<std::string> modified_at;
    ampora::json::Value sources;

    // The object with its keys in ascending order.
    ampora::json::Value to_json() const;
    // The same object's compact text appended to `out`.
    void append_json(std::string& out) const;
};

struct Snapshot {
    std::string root;
    std::vector<ProjectSummary> projects;
    std::vector<SnapshotItem> items;
    // The maps keyed by item id are ordered only when written.
    std::unordered_map<std::string, ampora::json::Value> edits;
    std::unordered_map<std::string, std::string> paths;
    std::vector<std::string> openable;
    std::map<std::string, std::vector<std::string>> directories;
    std::unordered_map<std::string, std::string> issues;
    std::map<std::string, std::map<std::string, workflows::Workflow>> workflows;
    std::unordered_map<std::string, std::string> revisions;

    // Keys in the order root, projects, items, edits, paths, openable, directories, issues,
    // workflows, revisions; every map in ascending key order.
    ampora::json::Value to_json() &&;
    ampora::json::Value to_json() const& { return Snapshot(*this).to_json(); }
    // The same object's compact text, written without building it as a value first.
    std::string json_text() const;
};

}
