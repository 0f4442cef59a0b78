// Search folders and glob patterns: bounded brace expansion, byte-wise name matching and the place
// a search may reach.
#pragma once

#include "agent/permissions/policy/place.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam_agent::policy {

// Limits that bound the work of judging one pattern.
inline constexpr size_t max_pattern_bytes = 4096;
inline constexpr size_t max_pattern_stars = 32;
inline constexpr int max_brace_depth = 8;
inline constexpr size_t max_brace_expansions = 256;

// Every expansion of the pattern's brace groups, in order; none for an unbalanced brace or more
// than max_brace_expansions results.
[[nodiscard]] std::optional<std::vector<std::string>> expand_braces(std::string_view pattern);

// Whether the name matches the glob part ("?", "*", "[...]" with "!" or "^" and ranges), byte by
// byte; none when the part is not a valid pattern.
[[nodiscard]] std::optional<bool> name_matches(std::string_view pattern, std::string_view name);

[[nodiscard]] Place search_place(const std::optional<std::string>& folder, const std::optional<std::string>& pattern,
    const std::filesystem::path& project);

}
