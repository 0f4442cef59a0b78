// File status through statx, which also gives the birth time.
#include "library/files/status.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <iterator>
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

ampora::Result<Status> status_at(int folder, const char* name)
{
    return statx_status(folder, name, AT_SYMLINK_NOFOLLOW);
}

namespace {

// Fingerprints are made for every file of every snapshot: their colon-separated numbers go into one
// buffer, then one string.
class Fingerprint {
public:
    Fingerprint& field(uint64_t value) { return digits(std::to_chars(start(), std::end(m_buffer), value).ptr); }
    Fingerprint& field(int64_t value) { return digits(std::to_chars(start(), std::end(m_buffer), value).ptr); }
    // A time as nanoseconds since 1970, which can pass 64 bits: its seconds, then the fraction in nine digits.
    Fingerprint& field(const Timestamp& time)
    {
        if (time.seconds == 0)
            return field(time.nanoseconds);
        char* end = std::to_chars(start(), std::end(m_buffer), time.seconds).ptr;
        char fraction[16];
        char* fraction_end = std::to_chars(fraction, std::end(fraction), time.nanoseconds + 1'000'000'000).ptr;
        return digits(std::copy(fraction + 1, fraction_end, end));
    }
    std::string text() const { return std::string(m_buffer, static_cast<size_t>(m_end - m_buffer)); }

private:
    char* start()
    {
        if (m_end != m_buffer)
            *m_end++ = ':';
        return m_end;
    }
    Fingerprint& digits(char* end)
    {
        m_end = end;
        return *this;
    }

    char m_buffer[128];
    char* m_end = m_buffer;
};

}

std::string token(const Status& status)
{
    return Fingerprint()
        .field(status.device)
        .field(status.inode)
        .field(status.size)
        .field(status.modified.seconds)
        .field(status.modified.nanoseconds)
        .text();
}

std::string identity(const Status& status)
{
    const std::optional<Timestamp>& born = status.born;
    Timestamp birth;
    if (born && born->seconds >= 0 && born->nanoseconds >= 0 && born->nanoseconds < 1'000'000'000)
        birth = *born;
    return Fingerprint().field(status.device).field(status.inode).field(birth).text();
}

}
