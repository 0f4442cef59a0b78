// The whole library as the page sees it, built anew from the folders on every request.
#pragma once

#include "library/workflows/workflows.h"
#include "platform/json/json.h"

#include <map>
#include <string>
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
    std::map<std::string, ampora::json::Value> edits;
    std::map<std::string, std::string> paths;
    std::vector<std::string> openable;
    std::map<std::string, std::vector<std::string>> directories;
    std::map<std::string, std::string> issues;
    std::map<std::string, std::map<std::string, workflows::Workflow>> workflows;
    std::map<std::string, std::string> revisions;

    // Keys in the order root, projects, items, edits, paths, openable, directories, issues,
    // workflows, revisions; every map in ascending key order.
    ampora::json::Value to_json() const;
};

}
