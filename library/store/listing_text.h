// One project's pieces of the listing text, and the listing text spliced from every project's
// pieces, byte for byte the text of a whole snapshot of the same projects.
#pragma once

#include "library/store/byte_record.h"
#include "library/store/snapshot.h"

#include <cstddef>
#include <cstdint>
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
    // Room for `count` more members of `add_text` whose keys and values take about these many
    // bytes, asked for at once rather than grown by doubling (each step a fresh copy).
    void reserve(size_t count, size_t key_bytes, size_t value_bytes);

    size_t size() const { return m_left ? m_left->count : m_ends.size(); }
    std::string_view key(size_t i) const;
    // The written members from the i-th to the last, separated by commas.
    std::string_view members_from(size_t i) const;
    std::string_view member(size_t i) const;
    size_t text_size() const { return m_left ? m_left->text_size : m_members.size(); }
    // Whether every member's key is written as its raw text between quotes, so that the key can
    // be read back from the written member.
    bool plain_keys() const { return m_plain_keys; }

    // Lets the members go, keeping their count and size, once a kept listing text holds them in
    // its merged order; none can be read until they are taken back from that text.
    void leave();
    bool left() const { return m_left.has_value(); }
    // Ends the left state, empty, for the members to be added back in their order.
    void take_back();

    // Everything it holds, left or not, appended as bytes; and read back from them, false when
    // they do not hold members as `save` writes them.
    void save(std::string& out) const;
    [[nodiscard]] bool load(byte_record::Reader& in);

private:
    // Where the key ends in `m_keys`; while every key is plain, the key's size alone.
    struct Ends {
        size_t key;
        size_t member;
    };
    void add_key(std::string_view key, bool plain);
    // The first key that is not plain: from here on the keys are kept apart from their members.
    void keep_keys_apart();
    // Whether the ends read from a kept listing fit its members and keys, in the layout of either kind of key.
    bool plain_keys_fit() const;
    bool kept_keys_fit() const;
    struct Left {
        size_t count;
        size_t text_size;
    };
    std::string m_keys;
    std::string m_members;
    std::vector<Ends> m_ends;
    bool m_plain_keys = true;
    std::optional<Left> m_left;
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
    // Once spliced into a listing text that is kept, its items, openable ids, paths and revisions
    // are left there instead, as they are most of both: its place among that text's projects, and
    // where its items and openable ids are in it (offset and size).
    struct Left {
        size_t place;
        std::pair<size_t, size_t> items;
        std::pair<size_t, size_t> openable;
    };
    std::optional<Left> left;
};

// The pieces of the one project a snapshot holds.
[[nodiscard]] ProjectText write_project_text(const Snapshot& project_snapshot);
// The pieces of the one project a snapshot holds other than its items, openable ids, paths and
// revisions, which enumeration wrote into `out` as it went.
void write_project_pieces(const Snapshot& project_snapshot, ProjectText& out);

// How the members of "paths" and "revisions" of a listing text came from its projects. A listing
// in which few projects changed reads the last text's two sections straight through, drops the
// changed projects' members and merges in their new ones, rather than merging the members of
// every project again (each read from its own place in memory).
struct MergedOrder {
    // For each member in the sections' order: the place of its project in folder order, and the
    // member's size in "paths" and in "revisions", which list the same ids in the same order.
    std::vector<uint32_t> projects;
    std::vector<uint32_t> path_sizes;
    std::vector<uint32_t> revision_sizes;
    // Where each section's first member begins in the text; 0 when the order is not known.
    size_t paths_at = 0;
    size_t revisions_at = 0;
    // The new sections are written here before the text they are read from is written over; its
    // room is kept for the next listing.
    std::string scratch;

    bool known() const { return paths_at != 0 && revisions_at != 0; }
};

// The last listing text, whose projects are in the same places as now, and which of them changed
// (by place) since: when few did, the new text is spliced from it in its merged order.
struct LastListing {
    std::string_view text;
    const std::vector<char>& changed;
};

// Writes the listing text of `root` over `out`, whose room is reused, with the projects' pieces
// in folder order; false when two projects list the same item id. `ids`, when given, gets every
// item id in ascending order, as views of the pieces. Every project's items must be in its pieces.
// `order` is that of `last` when given, and becomes that of `out`. With `leaving`, the same projects,
// each project's items and openable ids go as soon as they are copied and are left in `out`, as
// leave_pieces_in leaves them: a large listing's text is never held whole beside all its pieces.
// leave_pieces_in then leaves the rest.
[[nodiscard]] bool splice_listing(std::string& out, std::string_view root,
    const std::vector<const ProjectText*>& projects, std::vector<std::string_view>* ids, MergedOrder& order,
    const std::optional<LastListing>& last, const std::vector<ProjectText*>* leaving = nullptr);

// Leaves each project's items, openable ids, paths and revisions in the listing text they were just
// spliced into in `order`, the projects in folder order. Paths and revisions stay in the pieces
// where the text's order of them is not known or their keys cannot be read back.
void leave_pieces_in(const std::string& listing, const MergedOrder& order, const std::vector<ProjectText*>& projects);
// Brings back what each of the projects left in `listing`, whose order is `order`, before that text
// is written over; the projects in any order, those of the text that are gone left out.
void take_pieces_from(const std::string& listing, const MergedOrder& order, const std::vector<ProjectText*>& projects);

}
