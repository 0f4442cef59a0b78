// The status of an open file and the two fingerprints made from it: the revision token, which
// changes with every rewrite, and the file identity, which follows a file across renames.
#pragma once

#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace quillon_lib::library::files {

struct Timestamp {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;

    bool operator==(const Timestamp&) const = default;
};

struct Status {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    uint32_t mode = 0;
    uint64_t links = 0;
    Timestamp modified;
    // Status-change time: moves with every write, rename and permission change.
    Timestamp changed;
    // Absent where the file system keeps no birth time.
    std::optional<Timestamp> born;

    bool is_regular() const { return S_ISREG(mode); }
    bool is_folder() const { return S_ISDIR(mode); }
};

// One statx call on an open descriptor.
[[nodiscard]] ampora::Result<Status> status_of(int fd);
// One statx call on a name in a folder, not following a link.
[[nodiscard]] ampora::Result<Status> status_at(int folder, const char* name);

// "<device>:<inode>:<size>:<modified seconds>:<modified nanoseconds>"
[[nodiscard]] std::string token(const Status& status);

// "<device>:<inode>:<birth nanoseconds since 1970>"; a birth time that is missing, before 1970 or
// not a valid time counts as 0.
[[nodiscard]] std::string identity(const Status& status);

}
