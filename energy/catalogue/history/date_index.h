// The day index beside each saved capture: which UTC days the capture has data for, and the
// capture file's fingerprint, size and digest when the index was made, so a request can pass a
// capture over without reading it, and a copy of the file (a library copied or restored from
// backup, with new inodes and times) is known by its bytes without being parsed.
#pragma once

#include "energy/records/snapshot.h"
#include "library/files/dir.h"
#include "library/files/status.h"
#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quillon_lib::library::energy::history {

// Larger index files are no index.
inline constexpr uint64_t date_index_limit = 131'072;

struct DateIndex {
    std::string revision;
    std::set<std::string> days;
};

// ".history-days-v1-<item id>.json"
[[nodiscard]] std::string date_index_name(std::string_view item_id);

// "<device>:<inode>:<size>:<modified s>:<modified ns>:<changed s>:<changed ns>": moves with every
// write, rename or replacement of the file.
[[nodiscard]] std::string fingerprint(const files::Status& status);

// An index file's bytes: an object with a text `revision` and a text array `days` (other members
// skipped); anything else, a two-element array too, is no index.
[[nodiscard]] ampora::Result<DateIndex> read_date_index(std::string_view bytes);

// The revision and days of an index file's value; none when it has no such members.
[[nodiscard]] std::optional<DateIndex> index_days(const ampora::json::Value& value);

// Every day the capture carries: its sources' dates, its requested day, its feeds' reported days,
// its generation days and the days of the market board's dated readings.
[[nodiscard]] std::set<std::string> capture_days(const energy_snapshot::EnergySnapshot& snapshot);

// The size of the file the index (an index file's value) was made for; none for an index of an
// earlier version, which keeps no size or digest.
[[nodiscard]] std::optional<uint64_t> made_for_size(const ampora::json::Value& index);

// Whether the index was made for a file of `size` bytes whose XXH64 digest is `digest`; an index of
// an earlier version never was.
[[nodiscard]] bool made_for_content(const ampora::json::Value& index, uint64_t size, uint64_t digest);

// The text of the capture's index, made for the file of `status` whose bytes are `bytes`, with its
// days and its catalogue entry.
[[nodiscard]] std::string index_text(std::string_view item_id, const files::Status& status, std::string_view bytes,
    const energy_snapshot::EnergySnapshot& snapshot);

// The text of an index made for the same bytes, named for the file of `status` instead: `stored`,
// the index's text as stored, with only its revision replaced when it begins with it, as the
// indexes written here do; else `index` written anew.
[[nodiscard]] std::string renamed_index_text(
    std::string_view stored, const ampora::json::Value& index, const files::Status& status);

// Writes an index text over any older one; best effort, a failure leaves the old file. A crash
// may lose an unflushed one, which costs the next request a read of the capture.
void write_index(
    const files::Dir& folder, std::string_view item_id, std::string_view text, files::Flush flush = files::Flush::Yes);

// Writes the capture's index (index_text) over any older one; best effort.
void index_capture(const files::Dir& folder, std::string_view item_id, const files::Status& status,
    std::string_view bytes, const energy_snapshot::EnergySnapshot& snapshot);

}
