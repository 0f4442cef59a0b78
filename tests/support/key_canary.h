// A unique key text to search for afterwards, and a file's bytes for that search.
#pragma once

#include "platform/uuid/uuid.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ampora::testing {

// "CANARY-" and twelve characters of a fresh UUID: accepted key text that appears nowhere by chance.
inline std::string canary()
{
    std::string id = ampora::Uuid::v4().to_string();
    return "CANARY-" + id.substr(0, 8) + id.substr(9, 4);
}

// What a file holds, or nothing when it is gone (a process that ended since /proc was listed).
inline std::string read_if_present(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}
