// A walk by directory entries: inode numbers come with each entry, so only folders and matches
// are looked at further.
#include "agent/permissions/policy/other_names.h"

#include "agent/permissions/policy/place.h"

#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace pellam_agent::policy {

namespace fs = std::filesystem;

namespace {

// Lets unique_ptr close a listing on every way out of the loop, including the early return. It is
// not called for a null listing.
struct CloseListing {
    void operator()(DIR* listing) const { ::closedir(listing); }
};

// State shared by all folder_tree() calls of one search: the budget and the count carry over from
// tree to tree. `seen` starts at 1 because `file` is itself one of the names.
struct Walk {
    dev_t device;
    ino_t inode;
    nlink_t names;
    fs::path file;
    size_t budget;
    OtherNames out;
    size_t seen = 1;

    bool done() const { return seen >= names || budget == 0; }

    // Every name below `top` except below `skip`, which was walked already.
    void folder_tree(const fs::path& top, const std::optional<fs::path>& skip)
    {
        std::deque<fs::path> folders { top };
        while (!folders.empty() && !done()) {
            fs::path folder = std::move(folders.front());
            folders.pop_front();
            std::unique_ptr<DIR, CloseListing> listing(::opendir(folder.c_str()));
            if (!listing)
                continue;
            while (auto* entry = ::readdir(listing.get())) {
                std::string_view name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                // Tested before the budget is lowered; the budget is unsigned and would wrap round
                // below zero.
                if (done())
                    return;
                --budget;
                fs::path path = folder / name;
                // Some file systems do not report a type, so an unknown entry is looked at as a
                // possible folder too.
                if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
                    struct stat status { };
                    if (::lstat(path.c_str(), &status) != 0)
                        continue;
                    if (S_ISDIR(status.st_mode)) {
                        // Hard links cannot cross file systems, so a folder on another device is
                        // not entered. lstat() also keeps links to folders out of the walk.
                        if (status.st_dev == device && (!skip || path != *skip))
                            folders.push_back(std::move(path));
                        continue;
                    }
                }
                if (entry->d_ino != inode || path == file)
                    continue;
                struct stat status { };
                // An inode number is unique only on its own device, so the match is confirmed with
                // both numbers.
                if (::lstat(path.c_str(), &status) == 0 && status.st_dev == device && status.st_ino == inode) {
                    out.found.push_back(path);
                    ++seen;
                }
            }
        }
    }
};

}

// Walks the project, then each enclosing folder up to the root, skipping the tree just done. For
// "/home/a/p" that is "p", the rest of "/home/a", the rest of "/home", then the rest of "/".
OtherNames other_names(const fs::path& file, const fs::path& project, size_t entry_budget)
{
    struct stat status { };
    if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    Walk walk { status.st_dev, status.st_ino, status.st_nlink, file, entry_budget, {} };
    walk.folder_tree(project, std::nullopt);
    // Outward, folder by folder: the names a person or an agent made are most likely near.
    fs::path walked = project;
    while (!walk.done() && walked.has_parent_path() && walked.parent_path() != walked) {
        fs::path around = walked.parent_path();
        walk.folder_tree(around, walked);
        walked = around;
    }
    // Judged by count: a file with three links is complete once two others are found, even if that
    // used up the budget.
    walk.out.complete = walk.seen >= walk.names;
    return walk.out;
}

}
