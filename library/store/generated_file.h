// Whether a file in a capture folder is one the capture itself wrote: its JSON names that capture
// and, for a country file, that country.
#pragma once

#include "library/files/dir.h"
#include "library/store/references.h"

#include <chrono>
#include <optional>
#include <string>

namespace quillon_lib::library::store::capture_deletion {

// Larger files are never read to decide, so a capture deletion never removes them.
inline constexpr uint64_t generated_limit = 268'435'456;

// The capture id a capture claims: its capture time in UTC as "%Y-%m-%dT%H-%M-%S.%9fZ", and for a
// capture of a requested day "day-<day>-" before it.
[[nodiscard]] std::string claimed_key(
    std::chrono::system_clock::time_point captured_at, const std::optional<std::string>& requested_day);

// Streams the file from its start through a small buffer; a file that is no capture document, or
// one larger than the limit, is not generated.
[[nodiscard]] bool generated_file(const files::File& file, const CaptureFile& capture);

}
