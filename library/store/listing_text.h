// One project's pieces of the listing text, and the listing text spliced from every project's
// pieces, byte for byte the text of a whole snapshot of the same projects.
#pragma once

#include "library/store/snapshot.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::library::store {

// The members of one of the snapshot's maps keyed by item id, written as `"key":value` and
// separated by commas, in ascending order of their raw keys, which are kept beside them: the
// maps of all projects are merged by key into one object.
class KeyedMembers {
public:
    void add(std::string_view key, std::string_view written_member);

    size_t size() const { return m_ends.size(); }
    std::string_view key(size_t i) const;
    // The written members from the i-th to the last, separated by commas.
    std::string_view members_from(size_t i) const;
    std::string_view member(size_t i) const;
    size_t text_size() const { return m_members.size(); }

private:
    struct Ends {
        size_t key;
        size_t member;
    };
    std::string m_keys;
    std::string m_members;
    std::vector<Ends> m_ends;
};

struct ProjectText {
    std::string id;
    // The project's object of "projects".
    std::string project;
    // Its item objects, separated by commas.
    std::string items;
    // Its openable item ids, separated by commas.
    std::string openable;
    // Its value of "directories" and of "workflows".
    std::string directories;
    std::string workflows;
    KeyedMembers edits;
    KeyedMembers paths;
    KeyedMembers issues;
    KeyedMembers revisions;
    size_t item_count = 0;
};

// The pieces of the one project a snapshot holds.
[[nodiscard]] ProjectText write_project_text(const Snapshot& project_snapshot);

// Writes the listing text of `root` over `out`, whose room is reused, with the projects' pieces
// in folder order; false when two projects list the same item id. `ids`, when given, gets every
// item id in ascending order, as views of the pieces.
[[nodiscard]] bool splice_listing(std::string& out, std::string_view root,
    const std::vector<const ProjectText*>& projects, std::vector<std::string_view>* ids);

}
