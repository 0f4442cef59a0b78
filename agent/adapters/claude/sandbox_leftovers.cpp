// A listing before the turn and a sweep after it, deepest entries first.
#include "agent/adapters/claude/sandbox_leftovers.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace pellam_agent::claude {

namespace fs = std::filesystem;

namespace {

// Loose objects and packs are many and never the sandbox's.
bool object_store(const fs::path& folder)
{
    std::string name = folder.filename().native();
    bool fan_out = name.size() == 2 && std::ranges::all_of(name, [](char c) { return std::isxdigit(c); });
    return folder.parent_path().filename() == "objects" && (fan_out || name == "pack");
}

std::vector<fs::path> listed(const fs::path& root)
{
    std::vector<fs::path> found;
    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        found.push_back(it->path());
        std::error_code kind_error;
        if (it->is_directory(kind_error) && !it->is_symlink(kind_error) && object_store(it->path()))
            it.disable_recursion_pending();
    }
    return found;
}

}

SandboxLeftovers::SandboxLeftovers(const fs::path& working_folder, std::vector<fs::path> swept)
    : m_roots(std::move(swept))
{
    m_roots.push_back(working_folder / ".git");
    m_roots.push_back(working_folder / ".claude");
    std::ranges::sort(m_roots);
    m_roots.erase(std::unique(m_roots.begin(), m_roots.end()), m_roots.end());
    for (const auto& root : m_roots) {
        std::error_code error;
        if (fs::symlink_status(root, error).type() != fs::file_type::not_found)
            m_existing.insert(root);
        for (auto& entry : listed(root))
            m_existing.insert(std::move(entry));
    }
}

void SandboxLeftovers::clear() const
{
    for (const auto& root : m_roots) {
        auto now = listed(root);
        now.push_back(root);
        // Deepest first, so a folder whose new contents went is empty when its turn comes.
        std::ranges::sort(now, std::greater<>());
        for (const auto& entry : now) {
            if (m_existing.contains(entry) || entry.extension() == ".lock")
                continue;
            struct stat status { };
            if (::lstat(entry.c_str(), &status) != 0)
                continue;
            if (S_ISREG(status.st_mode) && status.st_size == 0)
                ::unlink(entry.c_str());
            else if (S_ISDIR(status.st_mode))
                ::rmdir(entry.c_str());
        }
    }
}

}
