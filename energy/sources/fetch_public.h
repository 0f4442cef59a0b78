// One public JSON download through curl, its status line read by the program.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"

#include <filesystem>
#include <string_view>

namespace quillon_lib::energy_snapshot::supplemental {

inline constexpr size_t public_answer_limit = 2097152;

// GETs `url` and reads the answer as JSON when the status is 200; every failure is one sentence.
// Blocks for at most curl's 18 seconds.
[[nodiscard]] ampora::Result<ampora::json::Value> fetch_public(std::string_view url);

// The curl program of every source request: /usr/bin/curl unless a test put another in place.
[[nodiscard]] std::filesystem::path curl_program();

namespace testing {
// Puts another curl program in place for the process and answers the one it replaces.
std::filesystem::path replace_public_curl(std::filesystem::path program);
}

}
