// write_private: open, write all, full flush, close, reporting the system's first failure.
#include "platform/fs/write_private.h"

#include "platform/fs/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ampora::fs {

Result<void> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return fail_os();
        if (written == 0)
            return fail(os_error(EIO, "the file took no bytes"));
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

Result<void> write_private(const std::filesystem::path& path, std::string_view bytes)
{
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!file)
        return fail_os();
    TRY(write_all(file.get(), bytes));
    // Linux has no F_FULLFSYNC; fsync reaches the device.
    while (::fsync(file.get()) != 0) {
        if (errno != EINTR)
            return fail_os();
    }
    if (::close(file.release()) != 0 && errno != EINTR)
        return fail_os();
    return {};
}

}
