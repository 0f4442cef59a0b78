// File status through statx, which also gives the birth time.
#include "library/files/status.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

namespace quillon_lib::library::files {

static ampora::Result<Status> statx_status(int fd, const char* name, int flags)
{
    struct statx raw { };
    if (::statx(fd, name, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &raw) != 0)
        return ampora::fail_os();
    Status status;
    status.device = static_cast<uint64_t>(makedev(raw.stx_dev_major, raw.stx_dev_minor));
    status.inode = raw.stx_ino;
    status.size = raw.stx_size;
    status.mode = raw.stx_mode;
    status.links = raw.stx_nlink;
    status.modified = { raw.stx_mtime.tv_sec, raw.stx_mtime.tv_nsec };
    status.changed = { raw.stx_ctime.tv_sec, raw.stx_ctime.tv_nsec };
    if (raw.stx_mask & STATX_BTIME)
        status.born = Timestamp { raw.stx_btime.tv_sec, raw.stx_btime.tv_nsec };
    return status;
}

ampora::Result<Status> status_of(int fd) { return statx_status(fd, "", AT_EMPTY_PATH); }

ampora::Result<Status> status_at(int folder, const std::string& name)
{
    return statx_status(folder, name.c_str(), AT_SYMLINK_NOFOLLOW);
}

std::string token(const Status& status)
{
    return std::to_string(status.device) + ":" + std::to_string(status.inode) + ":" + std::to_string(status.size) + ":"
        + std::to_string(status.modified.seconds) + ":" + std::to_string(status.modified.nanoseconds);
}

static std::string birth_nanoseconds(const std::optional<Timestamp>& born)
{
    if (!born || born->seconds < 0 || born->nanoseconds < 0 || born->nanoseconds >= 1'000'000'000)
        return "0";
    unsigned __int128 total = static_cast<unsigned __int128>(born->seconds) * 1'000'000'000u
        + static_cast<unsigned __int128>(born->nanoseconds);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(total % 10)));
        total /= 10;
    } while (total != 0);
    return digits;
}

std::string identity(const Status& status)
{
    return std::to_string(status.device) + ":" + std::to_string(status.inode) + ":" + birth_nanoseconds(status.born);
}

}
