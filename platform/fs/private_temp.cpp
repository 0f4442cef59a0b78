// Private temporary folders.
#include "platform/fs/private_temp.h"

#include "platform/fs/unique_fd.h"
#include "platform/fs/write_private.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace ampora::fs {

Result<PrivateTempFolder> PrivateTempFolder::create()
{
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        base = "/tmp";
    // mkdtemp creates the folder with mode 0700 whatever the umask says.
    std::string pattern = (base / ".tmpXXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return fail_os();
    return PrivateTempFolder(pattern);
}

PrivateTempFolder::~PrivateTempFolder()
{
    if (m_path.empty())
        return;
    // remove_all never follows a symbolic link out of the folder.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

Result<std::string> read_small_file(const std::filesystem::path& path, uint64_t limit)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return fail_os();
    std::string bytes;
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail_os();
        if (got == 0)
            return bytes;
        if (bytes.size() + static_cast<uint64_t>(got) > limit)
            return fail(path.string() + " holds more than " + std::to_string(limit) + " bytes.");
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes)
{
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        return fail_os();
    TRY(write_all(fd.get(), bytes));
    if (::close(fd.release()) != 0)
        return fail_os();
    return {};
}

}
