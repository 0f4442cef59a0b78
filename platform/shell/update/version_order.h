// How release versions compare: Semantic Versioning precedence, with build metadata deciding
// between otherwise equal versions.
#pragma once

#include "platform/config/app_config.h"
#include "platform/error.h"

#include <compare>
#include <string>
#include <string_view>

namespace ampora::update {

using config::SemanticVersion;

// The text without every leading "v" ("vv1.2.0" reads as "1.2.0").
[[nodiscard]] std::string_view without_v(std::string_view text);

// Parses a version after removing every leading "v".
[[nodiscard]] Result<SemanticVersion> parse_version(std::string_view text);

// Major, minor and patch by value, then pre-release by Semantic Versioning precedence, then build
// metadata identifier by identifier (numbers by value, then by written length; numbers before
// words; words in byte order; a shorter prefix first).
[[nodiscard]] std::strong_ordering compare(const SemanticVersion& a, const SemanticVersion& b);

// Equal in every part, pre-release and build metadata included, as written.
[[nodiscard]] bool same_version(const SemanticVersion& a, const SemanticVersion& b);

// The version in its normal written form: major.minor.patch[-pre][+build].
[[nodiscard]] std::string to_text(const SemanticVersion& version);

}
