// Writing the snapshot's maps and lists as compact JSON text, shared by the whole snapshot's text
// and the listing's per-project pieces so that both write the same bytes.
#pragma once

#include "library/store/snapshot.h"
#include "platform/json/append.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon_lib::library::store::snapshot_json {

// The snapshot's text is pure ASCII, every character above it escaped: a browser decodes and
// parses a listing of a hundred megabytes several times faster so, and reads the same value.
inline void write_string(std::string& out, std::string_view text)
{
    ampora::json::append_string(out, text, ampora::json::NonAscii::Escaped);
}

inline void write_value(std::string& out, const ampora::json::Value& value)
{
    ampora::json::append_value(out, value, ampora::json::NonAscii::Escaped);
}

// With every object's keys in ascending byte order.
inline void write_sorted_value(std::string& out, const ampora::json::Value& value)
{
    ampora::json::append_sorted(out, value, ampora::json::NonAscii::Escaped);
}

// The map's members in ascending key order. The sort compares views kept beside the members, which
// reach the keys' bytes without first going through each member's node.
template<typename Map>
std::vector<const typename Map::value_type*> sorted_members(const Map& map)
{
    std::vector<std::pair<std::string_view, const typename Map::value_type*>> keyed;
    keyed.reserve(map.size());
    for (const auto& member : map)
        keyed.emplace_back(member.first, &member);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const typename Map::value_type*> members;
    members.reserve(keyed.size());
    for (const auto& [key, member] : keyed)
        members.push_back(member);
    return members;
}

// The members of `map` in the order of `order`, members of another map with the same keys: empty
// when the keys are not the same. Looking each key up costs less than sorting the keys again.
template<typename Map, typename Member>
std::vector<const typename Map::value_type*> in_order_of(const Map& map, const std::vector<const Member*>& order)
{
    std::vector<const typename Map::value_type*> members;
    if (map.size() != order.size())
        return members;
    members.reserve(order.size());
    for (const auto* other : order) {
        auto member = map.find(other->first);
        if (member == map.end())
            return {};
        members.push_back(&*member);
    }
    return members;
}

// The members, already in ascending key order, as an object, each value written by `write_member`.
template<typename Member, typename WriteMember>
void write_members(std::string& out, const std::vector<const Member*>& members, WriteMember write_member)
{
    out += '{';
    for (const auto* member : members) {
        if (member != members.front())
            out += ',';
        write_string(out, member->first);
        out += ':';
        write_member(member->second);
    }
    out += '}';
}

// The map as an object in ascending key order, each member's value written by `write_member`.
template<typename Map, typename WriteMember>
void write_object(std::string& out, const Map& map, WriteMember write_member)
{
    write_members(out, sorted_members(map), write_member);
}

// A project's entry of "projects".
inline void write_project(std::string& out, const ProjectSummary& project)
{
    out += R"({"color":)";
    write_string(out, project.color);
    out += R"(,"id":)";
    write_string(out, project.id);
    out += R"(,"name":)";
    write_string(out, project.name);
    out += '}';
}

// A project's workflows by name.
inline void write_workflows(std::string& out, const std::map<std::string, workflows::Workflow>& project_workflows)
{
    write_object(
        out, project_workflows, [&](const workflows::Workflow& workflow) { write_value(out, workflow.to_json()); });
}

inline void write_strings(std::string& out, const std::vector<std::string>& list)
{
    out += '[';
    for (const auto& text : list) {
        if (&text != list.data())
            out += ',';
        write_string(out, text);
    }
    out += ']';
}

}
