// Writing a whole file in pieces through a temporary and a rename.
#include "library/files/atomic_write.h"

#include "library/files/io_seam.h"

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace quillon_lib::library::files {

using ampora::fail;
using ampora::fail_os;

// Creates the temporary in the target's own folder, so the rename in commit stays within one file
// system. Until then nothing is done to the file called `name`.
Result<AtomicWrite> AtomicWrite::begin(const Dir& folder, std::string_view name, Flush flush)
{
    TRY(safe_name(name));
    std::string temporary = std::string(atomic_temporary_prefix) + ampora::Uuid::v4().to_string();
    // O_EXCL makes the open fail if anything, even a link, already has the temporary's name. The
    // mode 0600 goes with the file through the rename.
    ampora::fs::UniqueFd fd(
        ::openat(folder.fd(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        return fail_os();
    return AtomicWrite(folder, std::string(name), std::move(temporary), std::move(fd), flush);
}

AtomicWrite::AtomicWrite(
    const Dir& folder, std::string name, std::string temporary, ampora::fs::UniqueFd fd, Flush flush)
    : m_folder(&folder)
    , m_name(std::move(name))
    , m_temporary(std::move(temporary))
    , m_fd(std::move(fd))
    , m_flush(flush)
{
}

// Emptying the other's temporary name is what hands over the cleanup: its destructor then finds
// nothing to unlink.
AtomicWrite::AtomicWrite(AtomicWrite&& other) noexcept
    : m_folder(other.m_folder)
    , m_name(std::move(other.m_name))
    , m_temporary(std::exchange(other.m_temporary, {}))
    , m_fd(std::move(other.m_fd))
    , m_flush(other.m_flush)
    , m_size(other.m_size)
{
}

AtomicWrite& AtomicWrite::operator=(AtomicWrite&& other) noexcept
{
    if (this != &other) {
        // This write's own temporary must go first, since its name is overwritten below and the
        // file would be left behind.
        discard();
        m_folder = other.m_folder;
        m_name = std::move(other.m_name);
        m_temporary = std::exchange(other.m_temporary, {});
        m_fd = std::move(other.m_fd);
        m_flush = other.m_flush;
        m_size = other.m_size;
    }
    return *this;
}

AtomicWrite::~AtomicWrite() { discard(); }

// An empty temporary name means there is nothing to remove, so this can run again after a commit
// or an earlier discard.
void AtomicWrite::discard()
{
    m_fd.reset();
    if (!m_temporary.empty())
        ::unlinkat(m_folder->fd(), m_temporary.c_str(), 0);
    m_temporary.clear();
}

Result<void> AtomicWrite::append(std::string_view bytes)
{
    if (!m_fd)
        return fail("The file " + m_name + " was no longer being written.");
    if (auto failure = io::write_all(m_fd.get(), bytes, m_temporary)) {
        // One failed piece ends the write: with the descriptor closed, later calls to append and
        // commit fail at their first check.
        discard();
        return fail(std::move(*failure));
    }
    m_size += bytes.size();
    return {};
}

Result<void> AtomicWrite::commit()
{
    if (!m_fd)
        return fail("The file " + m_name + " was no longer being written.");
    if (m_flush == Flush::Yes && io::fsync(m_fd.get(), m_temporary) != 0) {
        // Taken before discard, whose close and unlink may change errno.
        auto failure = fail_os();
        discard();
        return failure;
    }
    m_fd.reset();
    if (auto published = m_folder->publish(m_temporary, *m_folder, m_name, Replace::Yes); !published) {
        discard();
        return published;
    }
    // The temporary's name is gone after the rename; clearing it keeps the destructor from
    // unlinking it.
    m_temporary.clear();
    return m_flush == Flush::Yes ? m_folder->sync() : Result<void>();
}

}
