// The catalogue entry kept beside each capture, in its day index: a first listing without the
// summaries cache (a new cache folder, a cache cleaner) reads a few hundred bytes a capture
// rather than the capture itself. Only a cache: it serves while the index was made for the
// capture file as it is, and a listing reads the capture whenever it does not.
#pragma once

#include "energy/catalogue/catalogue.h"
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

// The entry kept beside the capture `id`, whose file has the fingerprint `print`; none when its day
// index is missing, was made for another file or keeps no entry.
[[nodiscard]] std::optional<SnapshotEntry> kept_beside(const files::Dir& project,
    const std::unordered_map<std::string, std::string>& paths, const std::string& id, const Fingerprint& print);

}
