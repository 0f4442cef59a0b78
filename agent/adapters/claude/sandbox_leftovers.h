// What Claude Code's Bash sandbox leaves in the project: the empty files and folders it makes in
// Git's folders and in its own folder to lay its write block over, which stay after its commands.
#pragma once

#include <filesystem>
#include <set>
#include <vector>

namespace pellam_agent::claude {

class SandboxLeftovers {
public:
    // Notes what the working folder's Git folders and other swept entries (`swept`), and Claude's
    // own folder, hold now.
    SandboxLeftovers(const std::filesystem::path& working_folder, std::vector<std::filesystem::path> swept);

    // Removes what is new since and empty: an empty file, or a folder holding nothing else, never a
    // lock file another Git may be holding.
    void clear() const;

private:
    std::vector<std::filesystem::path> m_roots;
    std::set<std::filesystem::path> m_existing;
};

}
