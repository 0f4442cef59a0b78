// Unpacking and installing update packages.
#include "platform/shell/update/package_install.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The environment of this process, which restart_program hands on to the new one.
extern char** environ;

namespace ampora::update {

namespace fs = std::filesystem;

namespace {

// Folders a package manager owns; replacing one would take every other program in it along.
constexpr std::string_view system_folders[] = { "/", "/bin", "/sbin", "/usr", "/usr/bin", "/usr/sbin", "/usr/local",
    "/usr/local/bin", "/usr/local/sbin", "/usr/games", "/usr/lib", "/opt", "/home", "/tmp" };

// Returns the bare unexpected value, which converts to whichever Result type the caller returns.
std::unexpected<Error> archive_failure(std::string_view what, const std::string& name)
{
    return fail("The update archive holds " + std::string(what) + ": " + name);
}

// The entry's name as a relative path inside the unpacking folder, or the reason it is refused.
Result<fs::path> inside_name(const char* raw)
{
    // libarchive may give a null name, which is treated as an empty one and refused.
    std::string name = raw ? raw : "";
    if (name.empty())
        return archive_failure("an entry without a name", "\"\"");
    if (name.front() == '/')
        return archive_failure("an entry with an absolute name", name);
    fs::path relative;
    // Rebuilds the name from its parts: "./ampora//bin/" becomes "ampora/bin". Any ".." is
    // refused, even in "a/../b", which would stay inside. A name such as "./" leaves an empty
    // path, which is no error here and is skipped by the caller.
    for (auto& part : fs::path(name)) {
        if (part == "..")
            return archive_failure("an entry that leads out of its folder", name);
        if (part.empty() || part == ".")
            continue;
        relative /= part;
    }
    return relative;
}

// Writes the data of the entry whose header was read last. The written count belongs to the caller
// and runs on over all entries, so the byte limit holds for the whole archive and not for each
// file.
Result<void> write_entry(
    archive* reader, const fs::path& path, mode_t mode, uint64_t& written, const UnpackLimits& limits)
{
    // O_EXCL refuses a path that already exists, so a second entry of the same name is an error
    // rather than an overwrite.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return fail(os_error(errno, path.string()));
    std::array<char, 65536> buffer;
    while (true) {
        la_ssize_t got = archive_read_data(reader, buffer.data(), buffer.size());
        if (got < 0) {
            ::close(fd);
            return fail(std::string("The update archive could not be read: ") + archive_error_string(reader));
        }
        if (got == 0)
            break;
        written += static_cast<uint64_t>(got);
        // Checked before the chunk is written, so what reaches the disk stays within the limit
        // whatever size the headers claim.
        if (written > limits.max_bytes) {
            ::close(fd);
            return fail("The update archive unpacks to more than " + std::to_string(limits.max_bytes) + " bytes.");
        }
        // write may take fewer bytes than offered; at moves on by what it took, and the loop
        // offers the rest. An interrupted call is simply repeated.
        for (la_ssize_t at = 0; at < got;) {
            ssize_t put = ::write(fd, buffer.data() + at, static_cast<size_t>(got - at));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                // Saved first because close may change errno.
                int error = errno;
                ::close(fd);
                return fail(os_error(error, path.string()));
            }
            at += put;
        }
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0)
        return fail(os_error(errno, path.string()));
    return {};
}

// For clean-up whose failure must not replace the result already reached, be it an error or a
// finished installation.
void remove_quietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

}

Result<InstallTarget> running_installation()
{
    std::error_code error;
    // The kernel's link names the file this process runs from, whatever the command line said. It
    // follows that file when it is moved, so the target must be read before install_package
    // exchanges the folders.
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return fail(error.message());
    return InstallTarget { program.parent_path(), program.filename().string() };
}

// Unpacks entry by entry and stops at the first error, leaving what it has written so far in the
// folder; removing that is up to the caller.
Result<void> unpack_tar_gz(std::string_view bytes, const fs::path& into, const UnpackLimits& limits)
{
    std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return fail(std::string("The update package is not a gzip-compressed tar archive: ")
            + archive_error_string(reader.get()));

    uint64_t written = 0;
    uint64_t entries = 0;
    archive_entry* entry = nullptr;
    while (true) {
        int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // Anything but a clean header ends the unpacking, libarchive's warnings included.
        if (status != ARCHIVE_OK)
            return fail(std::string("The update archive could not be read: ") + archive_error_string(reader.get()));
        // Counts every header, also those skipped below, so a long run of empty names ends too.
        if (++entries > limits.max_entries)
            return fail("The update archive holds more than " + std::to_string(limits.max_entries) + " entries.");
        const char* raw_name = archive_entry_pathname(entry);
        // A null name has been refused once this returns, so the string below can be built from
        // the raw pointer.
        auto relative = TRY(inside_name(raw_name));
        std::string name = raw_name;
        // A hard link can carry the type of a regular file, so its link name has to be tested
        // separately from the type.
        if (archive_entry_hardlink(entry) || archive_entry_filetype(entry) == AE_IFLNK)
            return archive_failure("a link, which an update may not contain", name);
        if (relative.empty())
            continue;

        fs::path target = into / relative;
        std::error_code error;
        // An archive may list a file before its folder, or not list the folder at all.
        fs::create_directories(target.parent_path(), error);
        if (error)
            return fail(error.message() + ": " + target.parent_path().string());
        // Drops the set-user-ID, set-group-ID and sticky bits and write access for group and
        // others: 04777 becomes 0755 and 0664 becomes 0644.
        mode_t permissions = static_cast<mode_t>(archive_entry_perm(entry) & 0755);
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR:
            // The folder may exist already, made for an earlier entry's path or listed twice.
            // EEXIST is also what a file of that name gives, so the type is checked next.
            if (::mkdir(target.c_str(), 0700) != 0 && errno != EEXIST)
                return fail(os_error(errno, target.string()));
            if (fs::is_symlink(target) || !fs::is_directory(target))
                return archive_failure("a folder and a file of the same name", name);
            break;
        case AE_IFREG:
            // The owner can read and write every unpacked file: 0444 from the archive becomes
            // 0644.
            TRY(write_entry(reader.get(), target, permissions | 0600, written, limits));
            break;
        default:
            return archive_failure("an entry that is neither a file nor a folder", name);
        }
    }
    return {};
}

// Unpacks next to the installation, checks the result and only then exchanges the two folders.
// Every failure before the exchange leaves the installed files as they were.
Result<void> install_package(std::string_view bytes, const InstallTarget& target, const UnpackLimits& limits)
{
    fs::path folder = target.folder.lexically_normal();
    // A trailing slash survives normalising and leaves an empty file name: "/usr/" would not equal
    // "/usr" in the list below. Taking the parent removes just the slash.
    if (!folder.has_filename())
        folder = folder.parent_path();
    for (auto system : system_folders) {
        // Only an exact match is refused: "/opt" is, "/opt/ampora" is not.
        if (folder == fs::path(system))
            return fail("Ampora is installed in the system folder " + folder.string()
                + "; update it with the system's package manager.");
    }
    // A prefix's bin folder (~/.local/bin, /opt/<name>/bin), where `cmake --install` puts the program, holds
    // other programs too: exchanging it for the package's folder would take them away.
    if (folder.filename() == "bin")
        return fail("Ampora is installed in " + folder.string()
            + " beside other programs; update it by installing the new version the way this one was installed.");
    struct stat installed { };
    // lstat does not follow links, so an installation folder that is itself a symbolic link is
    // refused; the exchange would swap the link and not the folder behind it.
    if (!folder.is_absolute() || ::lstat(folder.c_str(), &installed) != 0 || !S_ISDIR(installed.st_mode))
        return fail("The installation folder " + folder.string() + " could not be found.");

    // The scratch folder shares the installation's parent because a rename cannot cross file
    // systems. For "/opt/ampora" the pattern is "/opt/.ampora-update-XXXXXX", and mkdtemp replaces
    // the six X in place.
    std::string pattern = (folder.parent_path() / ("." + folder.filename().string() + "-update-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return fail(os_error(errno, folder.parent_path().string()));
    fs::path scratch = pattern;
    auto abandon = [&](Error error) -> Result<void> {
        remove_quietly(scratch);
        return fail(std::move(error));
    };

    if (auto unpacked = unpack_tar_gz(bytes, scratch, limits); !unpacked)
        return abandon(unpacked.error());
    std::vector<fs::path> top;
    for (auto& item : fs::directory_iterator(scratch))
        top.push_back(item.path());
    // The folder's own name doesn't matter, since the exchange puts it under the installed
    // folder's name.
    if (top.size() != 1 || fs::is_symlink(top[0]) || !fs::is_directory(top[0]))
        return abandon(Error { "The update archive must hold exactly one folder with the new installation." });
    fs::path fresh = top[0];
    struct stat program { };
    // Checked before the exchange, so a package without a runnable program of the same name can't
    // replace one that works.
    if (::lstat((fresh / target.program).c_str(), &program) != 0 || !S_ISREG(program.st_mode)
        || !(program.st_mode & S_IXUSR))
        return abandon(Error { "The update archive does not hold the program " + target.program + "." });

    ::chmod(fresh.c_str(), installed.st_mode & 07777);
    // One step: at every moment either the old or the new installation is in place.
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0)
        return abandon(os_error(errno));
    // After the exchange the scratch folder holds the old installation, so this is what deletes
    // it.
    remove_quietly(scratch);
    // Syncing the parent folder makes the exchange last through a power cut. The new installation
    // is already in place, so a failure to open the folder is not reported.
    int parent = ::open(folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        ::fsync(parent);
        ::close(parent);
    }
    return {};
}

// On success execve replaces the process and this does not return, so a returned value means the
// restart failed. By then the descriptors from 3 up are closed, so call it as the last act of a
// run.
Error restart_program(const InstallTarget& target)
{
    std::string program = (target.folder / target.program).string();
    // Sockets and files of this run (the loopback listener among them) must not reach the new one.
    ::close_range(3, ~0U, 0);
    // The new run gets the program path as its only argument; the arguments of this run are not
    // passed on.
    char* argv[] = { program.data(), nullptr };
    ::execve(program.c_str(), argv, environ);
    return os_error(errno);
}

}
