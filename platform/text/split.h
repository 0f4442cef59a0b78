// A text cut at every occurrence of one character, empty pieces kept ("a..b" is "a", "", "b").
#pragma once

#include <string_view>
#include <vector>

namespace ampora::text {

[[nodiscard]] inline std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

}
