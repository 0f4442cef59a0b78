// Folder sweeps with at-relative, no-follow calls.
#include "platform/fs/folder_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ampora::fs_sweep {

void remove_entries(const std::filesystem::path& folder, const std::function<bool(const Entry&)>& remove)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (dirent* item = ::readdir(dir)) {
        std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info { };
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        Entry entry;
        entry.name = name;
        entry.is_regular_file = S_ISREG(info.st_mode);
        entry.is_folder = S_ISDIR(info.st_mode);
        entry.modified
            = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
        if (!remove(entry))
            continue;
        ::unlinkat(fd, name.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0);
    }
    ::closedir(dir);
}

}
