// Golden files of written formats: the stored text, rewritten from the actual text first when
// AMPORA_WRITE_GOLDEN is set, for a person to look over after a deliberate change of format.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace ampora::testing {

// `path` is relative to the source tree ("energy/snapshot/golden/snapshot_stored.json").
inline std::string golden(const std::string& path, const std::string& actual)
{
    std::string full = std::string(AMPORA_SOURCE_DIR) + "/" + path;
    if (std::getenv("AMPORA_WRITE_GOLDEN"))
        std::ofstream(full, std::ios::binary) << actual;
    std::ifstream in(full, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `text` with every `from` replaced by `to`: what changes from run to run named in a golden text.
inline std::string replaced_all(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}
