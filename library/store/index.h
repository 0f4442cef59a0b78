// The project index ("index.json") and the write journal ("pending.json"): records, reading
// rules and the file encoding.
#pragma once

#include "library/store/removal_records.h"
#include "platform/json/json.h"
#include "platform/json/record_reader.h"
#include "platform/json/shared_value.h"
#include "platform/text/compact_string.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::library::store {

using ampora::Result;
using ampora::json::Value;

// Both files are refused above this size, when read and when written.
inline constexpr uint64_t metadata_limit = 134'217'728;

using ampora::text::CompactString;

// One library item stored as a file or folder of the project. Items whose properties read alike
// share one copy of them until one is changed.
struct Entry {
    CompactString path;
    CompactString identity;
    ampora::json::SharedValue meta;
    ampora::json::SharedValue edit;
    // The file's size and modification time (whole seconds) when a walk last found it: what tells
    // the file, come back as a copy, from a different one put at its path while its folder was away.
    struct Seen {
        uint64_t size = 0;
        int64_t modified = 0;
        bool operator==(const Seen&) const = default;
    };
    std::optional<Seen> seen;
    // When a walk first found the entry's folder gone, as UTC text; none while the file is there.
    std::optional<CompactString> away;

    bool operator==(const Entry& other) const;
};

// The "seen" member as written; none when it is not an object of two integers.
[[nodiscard]] std::optional<Entry::Seen> seen_of(const Value& value);

// The entries by item id, looked up by any text. Ordered, so they are always written in ascending
// id order.
using Entries = std::map<CompactString, Entry, std::less<>>;

struct Index {
    uint32_t version = 1;
    std::string id;
    std::string color;
    Entries entries;
    std::vector<capture_deletion::Removal> capture_removals;
    std::vector<deliverable_deletion::Removal> deliverable_removals;

    // Version 1, a new "disk-project-<uuid>" id, the colour, no entries, no removals.
    static Index fresh(std::string_view color);
};

// One staged file or folder to move into place.
struct Write {
    bool directory = false;
    std::string path;
    std::string staged;
    // The revision the destination must still have; none when it must not exist yet.
    std::optional<std::string> before;
    // The staged file's revision token, or the staged folder's file identity.
    std::string revision;
};

struct Pending {
    std::vector<Write> writes;
    Index index;
};

[[nodiscard]] Result<Index> parse_index(std::string_view text);
// The index a JSON value already read holds, placing failures at their member.
ampora::json::record::Read<Index> decode_index(const Value& value, const ampora::json::record::Path& at);
[[nodiscard]] Result<Pending> parse_pending(std::string_view text);
// Any JSON value, with the reader's error text.
[[nodiscard]] Result<Value> parse(std::string_view text);

Value to_json(const Entry& entry);
Value to_json(const Index& index);
Value to_json(const Write& write);
Value to_json(const Pending& pending);

// Two-space indented, no trailing line break; records keep their key order, so free values
// (meta and edit) are sorted when a record is turned into JSON.
[[nodiscard]] std::string encode(const Value& value);
// `encode(to_json(index))` and `encode(to_json(pending))`, written without the value tree. `room` is
// reserved for the text first: an index of years of captures grown by doubling holds its old and
// its new buffer at once, twice the text, for each step.
[[nodiscard]] std::string index_text(const Index& index, size_t room = 0);
[[nodiscard]] std::string pending_text(const Pending& pending, size_t room = 0);
// The same journal text for writes and an index held apart.
[[nodiscard]] std::string pending_text(const std::vector<Write>& writes, const Index& index, size_t room = 0);

// Where a long text goes as it is made, a piece at a time; a failure stops the making there.
using TextPieces = std::function<Result<void>(std::string_view piece)>;
// About how much of a text each piece holds: the whole text of an index of years of captures is
// over a hundred megabytes, which a store would otherwise hold beside the index itself.
inline constexpr size_t text_piece_bytes = size_t(1) << 19;
// `index_text(index)` handed to `out` in pieces of about `piece_bytes`, never held whole.
[[nodiscard]] Result<void> index_pieces(
    const Index& index, const TextPieces& out, size_t piece_bytes = text_piece_bytes);
// `pending_text(writes, index)` handed to `journal` in pieces, and in the same pass the index's own
// text, `index_text(index)`, to `index_out`: made from the journal's pieces, as formatting an
// index of years of captures a second time cost a store more than all its other work.
[[nodiscard]] Result<void> pending_pieces(const std::vector<Write>& writes, const Index& index,
    const TextPieces& journal, const TextPieces& index_out, size_t piece_bytes = text_piece_bytes);

}
