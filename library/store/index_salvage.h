// What a project index that no longer reads as a whole still holds: the members and entries that
// come through whole, read up to the damage and from each entry found after it.
#pragma once

#include "library/store/index.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::library::store {

struct SalvagedIndex {
    // The version as written, when its member came through as a number.
    std::optional<double> version;
    std::string id;
    std::string color;
    Entries entries;
    std::vector<capture_deletion::Removal> capture_removals;
    std::vector<deliverable_deletion::Removal> deliverable_removals;

    // A version member other than 1: a newer program's file, not damage.
    [[nodiscard]] bool other_version() const { return version && *version != 1; }
};

[[nodiscard]] SalvagedIndex salvage_index(std::string_view text);

// How many bytes of an index are enough to read its version and id, which our encoding writes
// first.
inline constexpr uint64_t index_head_bytes = 4096;

}
