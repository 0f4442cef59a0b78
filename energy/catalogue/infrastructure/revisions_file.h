// The project's revisions file, .pellam/nightly/infrastructure-revisions.json: reading and writing.
#pragma once

#include "energy/catalogue/infrastructure/revisions.h"
#include "library/files/dir.h"

#include <string>
#include <string_view>

namespace quillon_lib::library::infrastructure {

inline constexpr std::string_view revisions_name = "infrastructure-revisions.json";
inline constexpr uint64_t revisions_limit = 16 * 1024 * 1024;

// The file's changes with every missing `before` filled in one pass; none when there is no file.
[[nodiscard]] ampora::Result<Revisions> read(const files::Dir& nightly);
// Replaces the file atomically with the compact text; over 16 MiB is refused and nothing is written.
[[nodiscard]] ampora::Result<void> write(const files::Dir& nightly, const Revisions& revisions);

// {"changes":[...]} in the file's compact form.
[[nodiscard]] std::string revisions_text(const Revisions& revisions);
[[nodiscard]] ampora::Result<Revisions> parse_revisions(std::string_view text);

}
