// realpath(3), which resolves every component the way the file system would.
#include "agent/project/local_skills/real_path.h"

#include <cstdlib>
#include <memory>

namespace quillon_lib::library::local_skills {

std::optional<std::filesystem::path> real_path(const std::filesystem::path& path)
{
    // With a null buffer realpath allocates the result itself, so the pointer is owned here and
    // released with free.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::filesystem::path(resolved.get());
}

bool inside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const std::string& whole = path.native();
    const std::string& prefix = folder.native();
    if (!whole.starts_with(prefix))
        return false;
    // The prefix must end at a component: for the folder "/a/b", "/a/b/c" passes and "/a/bc" does
    // not. A folder that ends in a slash, such as "/", has already ended it.
    return whole.size() == prefix.size() || prefix.ends_with('/') || whole[prefix.size()] == '/';
}

}
