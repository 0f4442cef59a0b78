// The OpenAI API's base address: the build setting, overridden for tests by AMPORA_OPENAI_API_BASE
// (https, or http to a loopback host) as the program started.
#pragma once

#include "platform/error.h"

#include <string>
#include <string_view>

namespace pellam_agent::codex {

// The base in use, ending in "/v1". Read on first use.
[[nodiscard]] std::string openai_api_base();
// Reads it now: the program does so once at start, so a later change of its environment is not
// seen. Fails when the environment names a base that cannot be used (the build's base stands).
[[nodiscard]] ampora::Result<void> load_openai_api_base();
// Checks a base: https (or http to a loopback host), a host, a path ending in "/v1".
[[nodiscard]] ampora::Result<void> check_openai_api_base(std::string_view base);

}
