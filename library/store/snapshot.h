// The whole library as the page sees it, built anew from the folders on every request.
#pragma once

#include "library/workflows/workflows.h"
#include "platform/json/json.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon_lib::library::store {

struct ProjectSummary {
    std::string color;
    std::string id;
    std::string name;
};

struct Snapshot {
    std::string root;
    std::vector<ProjectSummary> projects;
    // Item objects, their keys in ascending order.
    std::vector<ampora::json::Value> items;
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
};

}
