// The catalogue entry kept beside each capture, in its day index: a first listing without the
// summaries cache (a new cache folder, a cache cleaner) reads a few hundred bytes a capture
// rather than the capture itself. Only a cache: it serves while the index was made for the
// capture file as it is, or for a file of the same bytes (a library copied or restored from
// backup has new inodes and times), and a listing reads the capture whenever it was not.
#pragma once

#include "energy/catalogue/catalogue.h"
#include "energy/catalogue/history/index_beside.h"
#include "energy/catalogue/summary_cache.h"
#include "library/files/dir.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillon_lib::library::energy {

// The day index member that holds it.
inline constexpr std::string_view kept_summary_member = "summary";

// "<device>:<inode>:<size>:<modified s>:<modified ns>:<changed s>:<changed ns>", as the day index
// names the file it was made for.
[[nodiscard]] std::string fingerprint_text(const Fingerprint& print);

// One capture as a listing met it.
struct ListedCapture {
    // Its archive mark not yet applied.
    SnapshotEntry entry;
    // The fingerprint of the file the entry is known to be of; none when the file changed while it
    // was read.
    std::optional<Fingerprint> print;
    // The day index to write beside it, when the one there was missing, damaged or made for another
    // file; written after the listing (index_write_back.h).
    std::optional<std::string> index_text;
    // Whether the file's bytes were read: it was known by its bytes, or parsed.
    bool bytes_read = false;
};

// The entry of the capture `id` in `parent`, whose file had the fingerprint `print` a moment ago: the one kept
// beside it when its day index was made for that file; else the file's bytes are read, and the kept
// entry serves when the index was made for the same bytes; else the capture is parsed. Fails with
// the reason when the file cannot be read.
// The entry kept in the day index text `text` made for the capture `id`; none when it holds none.
[[nodiscard]] std::optional<SnapshotEntry> entry_in_index(std::string_view text, const std::string& id);

[[nodiscard]] ampora::Result<ListedCapture> entry_beside(const files::Parent& parent, const std::string& id,
    const std::optional<Fingerprint>& print, history::OpenedAhead ahead = {});

}
