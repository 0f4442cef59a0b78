// The identity of one stored file of a capture: when it was captured, for which day, and which
// country's file it is (none for Europe.json).
#pragma once

#include "platform/error.h"

#include <chrono>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot {

struct SavedIdentity {
    // In UTC, whatever offset the file wrote.
    std::chrono::system_clock::time_point capturedAt;
    std::optional<std::string> requestedDay;
    // The code of the country's own file.
    std::optional<std::string> country;
};

// Reads the three members under the snapshot's reading rules, skipping every other member.
[[nodiscard]] ampora::Result<SavedIdentity> read_saved_identity(std::string_view text);
[[nodiscard]] ampora::Result<SavedIdentity> read_saved_identity(std::istream& file);

}
