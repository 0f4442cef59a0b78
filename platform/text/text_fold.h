// Unicode white-space trimming and full lower-casing, for searches and name checks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ampora::text {

// `text` without the characters of the Unicode White_Space property at either end.
std::string_view trim_white_space(std::string_view text);

// The words of `text` between runs of Unicode White_Space characters; no empty words.
std::vector<std::string_view> split_white_space(std::string_view text);

// Writes the full Unicode lower-case mapping of `text` (language-independent, so "İ" becomes
// "i̇" and a final "Σ" becomes "ς") into `out`, replacing what it held.
void lower_case_into(std::string_view text, std::string& out);

std::string lower_case(std::string_view text);

}
