#include "platform/fs/real_path.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace ampora::fs {

std::expected<std::filesystem::path, int> real_path(const std::filesystem::path& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::unexpected(errno);
    return std::filesystem::path(resolved.get());
}

bool starts_with_folder(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

}
