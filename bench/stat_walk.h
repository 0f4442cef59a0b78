// A plain walk of a folder tree that takes the status of every entry, the floor a listing of the
// same tree is measured against.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace ampora::bench {

// Lists every folder and takes the status of every entry, following no links; answers how many
// entries it saw.
inline size_t stat_walk(int folder)
{
    size_t seen = 0;
    int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* stream = ::fdopendir(listing);
    while (dirent* entry = ::readdir(stream)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat status { };
        if (::fstatat(::dirfd(stream), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        ++seen;
        if (S_ISDIR(status.st_mode)) {
            int child = ::openat(::dirfd(stream), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            seen += stat_walk(child);
            ::close(child);
        }
    }
    ::closedir(stream);
    return seen;
}

}
