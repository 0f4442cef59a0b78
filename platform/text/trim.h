// White space trimmed from both ends of a text, as people see it (spaces, tabs, line breaks).
#pragma once

#include <string_view>

namespace ampora::text {

[[nodiscard]] inline std::string_view trim(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}
