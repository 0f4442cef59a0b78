// The argument list a fake program recorded, each argument ended by a NUL byte.
#pragma once

#include <string>
#include <vector>

namespace ampora::fakes {

inline std::vector<std::string> split_nul(const std::string& text)
{
    std::vector<std::string> parts;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\0', at);
        if (end == std::string::npos)
            end = text.size();
        parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

}
