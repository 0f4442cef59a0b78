// A folder's entries read with getdents64 into room that is kept from one folder to the next.
#pragma once

#include "platform/error.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace quillon_lib::library::files {

enum class EntryKind { Folder, File, Link, Fifo, Socket, CharDevice, BlockDevice, Unknown };

// One entry of a listing. The name points into the listing's room and is followed by a NUL, so it
// can be handed to a system call as it is; it lives until the listing reads the next folder.
struct ListedName {
    std::string_view name;
    EntryKind kind = EntryKind::Unknown;
};

// The entries of the last folder read, sorted by name in byte order; "." and ".." and names that
// are not UTF-8 left out.
class FolderNames {
public:
    std::span<const ListedName> entries() const { return m_entries; }

    // Reads the folder open at `fd` from the descriptor's position to its end.
    [[nodiscard]] ampora::Result<void> read(int fd);

private:
    std::unique_ptr<char[]> m_bytes;
    size_t m_capacity = 0;
    std::vector<ListedName> m_entries;
};

}
