// One project's pieces of the listing text, and the listing text spliced from every project's
// pieces, byte for byte the text of a whole snapshot of the same projects.
#pragma once

#include "library/store/snapshot.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon_lib::library::store {

// The members of one of the snapshot's maps keyed by item id, written as `"key":value` and
// separated by commas, in ascending order of their raw keys, which are kept beside them: the
// maps of all projects are merged by key into one object.
class KeyedMembers {
public:
    void add(std::string_view key, std::string_view written_member);
    // The member of `key` with the text `value`, written as `add` would take it.
    void add_text(std::string_view key, std::string_view value);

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
    // Its item objects, separated by commas. Once spliced into a listing text that is kept, they
    // are left there instead (`items_span`: offset and size), as they are most of both.
    std::string items;
    std::optional<std::pair<size_t, size_t>> items_span;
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
// The pieces of the one project a snapshot holds other than its items, openable ids, paths and
// revisions, which enumeration wrote into `out` as it went.
void write_project_pieces(const Snapshot& project_snapshot, ProjectText& out);

// Writes the listing text of `root` over `out`, whose room is reused, with the projects' pieces
// in folder order; false when two projects list the same item id. `ids`, when given, gets every
// item id in ascending order, as views of the pieces. Every project's items must be in its pieces.
[[nodiscard]] bool splice_listing(std::string& out, std::string_view root,
    const std::vector<const ProjectText*>& projects, std::vector<std::string_view>* ids);

// Leaves each project's items in the listing text they were just spliced into, in folder order.
void leave_items_in(const std::string& listing, const std::vector<ProjectText*>& projects);
// Brings back each project's items that were left in `listing`, before that text is written over.
void take_items_from(const std::string& listing, const std::vector<ProjectText*>& projects);

}
