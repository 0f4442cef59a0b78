// Reading a folder's entries straight from the kernel, without a directory stream or a copy of
// each name.
#include "library/files/folder_names.h"

#include "platform/text/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quillon_lib::library::files {

namespace {

// Room for a few hundred entries a read; a folder that holds more grows it once for good.
constexpr size_t first_room = 32 * 1024;
constexpr size_t room_a_read = 16 * 1024;

EntryKind kind_of_mode(mode_t mode)
{
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISLNK(mode))
        return EntryKind::Link;
    if (S_ISFIFO(mode))
        return EntryKind::Fifo;
    if (S_ISSOCK(mode))
        return EntryKind::Socket;
    if (S_ISCHR(mode))
        return EntryKind::CharDevice;
    if (S_ISBLK(mode))
        return EntryKind::BlockDevice;
    return EntryKind::Unknown;
}

EntryKind kind_of_entry(int folder, unsigned char type, const char* name)
{
    switch (type) {
    case DT_DIR:
        return EntryKind::Folder;
    case DT_REG:
        return EntryKind::File;
    case DT_LNK:
        return EntryKind::Link;
    case DT_FIFO:
        return EntryKind::Fifo;
    case DT_SOCK:
        return EntryKind::Socket;
    case DT_CHR:
        return EntryKind::CharDevice;
    case DT_BLK:
        return EntryKind::BlockDevice;
    default:
        break;
    }
    // Some file systems leave the kind out of their folder entries; ask without following links.
    struct stat status { };
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::Unknown;
    return kind_of_mode(status.st_mode);
}

}

ampora::Result<void> FolderNames::read(int fd)
{
    m_entries.clear();
    size_t used = 0;
    while (true) {
        if (m_capacity - used < room_a_read) {
            size_t capacity = std::max(first_room, m_capacity * 2);
            auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
            // The first room has nothing to keep, and no bytes to copy from at all.
            if (used > 0)
                std::memcpy(bytes.get(), m_bytes.get(), used);
            m_bytes = std::move(bytes);
            m_capacity = capacity;
        }
        ssize_t got = ::getdents64(fd, m_bytes.get() + used, m_capacity - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ampora::fail_os();
        }
        if (got == 0)
            break;
        used += static_cast<size_t>(got);
    }
    // The names are taken only once everything is read: growing the room moves them.
    for (size_t at = 0; at < used;) {
        const auto* record = reinterpret_cast<const dirent64*>(m_bytes.get() + at);
        at += record->d_reclen;
        std::string_view name(record->d_name);
        if (name == "." || name == ".." || !ampora::utf8::valid(name))
            continue;
        m_entries.push_back({ name, kind_of_entry(fd, record->d_type, record->d_name) });
    }
    std::sort(
        m_entries.begin(), m_entries.end(), [](const ListedName& a, const ListedName& b) { return a.name < b.name; });
    return {};
}

}
