// One saved capture's slice for a reading-history request, read only when its day index allows.
#pragma once

#include "energy/catalogue/history/slice.h"
#include "energy/catalogue/index_write_back.h"
#include "library/files/dir.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillon_lib::library::energy::history {

// Captures are read whole up to this size.
inline constexpr uint64_t capture_limit = 268'435'456;

// The capture has nothing of the place inside the period.
struct NothingInPeriod { };
// The capture could not be used; the reason is for debugging only.
struct Skipped {
    std::string reason;
};

using SliceOutcome = std::variant<Slice, NothingInPeriod, Skipped>;

// A day index the capture needed, made anew or named for the file as it is, is added to `indexes`
// rather than written: the request runs outside the library's lock, under which the writer checks
// and writes it after the reply (index_write_back.h).
[[nodiscard]] SliceOutcome saved_slice(const files::Dir& project, std::string_view item_id, std::string_view path,
    Scope scope, std::string_view place, const Period& period, std::vector<PendingIndex>& indexes);

}
