// The safe folder handle's operations.
#include "library/files/dir.h"

#include "library/files/atomic_write.h"
#include "library/files/io_seam.h"
#include "library/files/parent_folders.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon_lib::library::files {

using ampora::fail;
using ampora::fail_os;
using ampora::os_error;
using ampora::fs::UniqueFd;

namespace {

// Each open with these flags takes a single name, and O_NOFOLLOW refuses a link there, so a walk
// made of such opens follows no link at any level.
constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The system calls need a closing NUL, which a string_view does not promise.
std::string text(std::string_view name) { return std::string(name); }

std::string no_longer_exists(std::string_view name) { return "Folder " + text(name) + " no longer exists."; }

bool is_project_top(std::string_view name) { return name == "Sources" || name == "Sessions" || name == "Deliverables"; }

}

// Returns at most `limit` bytes and does not report that more were there; whole builds its check
// for oversized files on that.
Result<std::string> File::read(uint64_t limit)
{
    // Room for the whole file and one byte more, so that a file that did not change ends with one
    // read that stops short. The room is read into as it is made, never cleared first: a project
    // index of a hundred megabytes would otherwise be written twice.
    std::string content;
    uint64_t total = 0;
    // For a file of 10 bytes and a larger limit the room is 11: the read brings 10, stops short of
    // the room and ends the loop without a second call.
    size_t room = static_cast<size_t>(std::min<uint64_t>(limit, m_status.size + 1));
    int error = 0;
    bool ended = false;
    while (!ended && total < limit) {
        // The room was filled, so the file holds more than its status said or gave no size. A size
        // of 0 leads to rooms of 1, 4096, 8192 and so on, up to the limit.
        if (total == room)
            room = static_cast<size_t>(std::min<uint64_t>(limit, std::max<uint64_t>(total * 2, 4096)));
        // Bytes already read survive the growth, and the total returned at the end becomes the
        // string's length.
        content.resize_and_overwrite(room, [&](char* bytes, size_t size) {
            while (total < size) {
                ssize_t got = ::read(m_fd.get(), bytes + total, static_cast<size_t>(size - total));
                if (got < 0) {
                    if (errno == EINTR)
                        continue;
                    // The lambda can only return a length, so the error is carried out in a
                    // variable and reported after the loop.
                    error = errno;
                    ended = true;
                    break;
                }
                if (got == 0) {
                    ended = true;
                    break;
                }
                total += static_cast<uint64_t>(got);
                // Stopping short at exactly the size the status gave is the end: a file that grew
                // since would have filled the byte past it. Files that report no size are read until
                // nothing comes.
                if (total < size && total == m_status.size && total != 0) {
                    ended = true;
                    break;
                }
            }
            return static_cast<size_t>(total);
        });
    }
    if (error != 0)
        return fail_os(error);
    return content;
}

// Checks the size twice: by the status before reading, and by the bytes that really came.
Result<std::string> File::whole(std::string_view name, uint64_t limit)
{
    if (m_status.size > limit)
        return fail(text(name) + " exceeds the supported size");
    // One byte more than allowed is asked for, so a file that has grown past the limit shows
    // itself by that byte. At UINT64_MAX the addition would wrap to 0 and nothing would be read.
    auto content = TRY(read(limit == UINT64_MAX ? limit : limit + 1));
    if (content.size() > limit)
        return fail("File grew while reading");
    return content;
}

// Only a hint to the kernel for the whole file, a length of 0 meaning up to its end. Its result is
// dropped because reading works without it.
void File::read_soon() const { (void)::posix_fadvise(m_fd.get(), 0, 0, POSIX_FADV_WILLNEED); }

// Stops at the end of the file or once the total has passed `limit`, so a result above `limit`
// tells the caller that the file was too long. By then the piece that crossed it has been handed
// over. Each view is valid only during its call, as the buffer is reused.
Result<uint64_t> File::read_pieces(uint64_t limit, const std::function<void(std::string_view)>& piece)
{
    // Small enough for the stack and the processor's cache, which the bytes are then read from.
    char buffer[65'536];
    uint64_t total = 0;
    while (total <= limit) {
        ssize_t got = ::read(m_fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail_os();
        }
        if (got == 0)
            break;
        total += static_cast<uint64_t>(got);
        piece(std::string_view(buffer, static_cast<size_t>(got)));
    }
    return total;
}

Result<void> File::set_permissions(uint32_t mode)
{
    // The mask keeps the permission bits and drops the file type, so a full st_mode may be passed
    // as well.
    while (::fchmod(m_fd.get(), static_cast<mode_t>(mode & 07777)) != 0) {
        if (errno != EINTR)
            return fail_os();
    }
    return {};
}

// Walks down from "/" one component at a time, so that a link at any level is refused and not
// followed. A missing folder gives an empty optional; with Create::Yes the last component, and
// only that one, is made.
Result<std::optional<Dir>> Dir::root(const std::filesystem::path& path, Create create)
{
    const std::string& whole = path.native();
    if (whole.empty() || whole.front() != '/')
        return fail("Library root must be absolute");
    std::vector<std::string_view> components;
    std::string_view rest(whole);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // "/lib//Alpha/./" comes out as "lib" and "Alpha". The whole path is split and checked
        // before its first component is opened.
        if (component.empty() || component == ".")
            continue;
        if (component == "..")
            return fail("Invalid library root");
        components.push_back(component);
    }
    UniqueFd current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current)
        return fail_os();
    for (size_t i = 0; i < components.size(); ++i) {
        std::string_view component = components[i];
        // A NUL inside the name would end it early in the system call and open a different,
        // shorter name.
        if (component.find('\0') != std::string_view::npos)
            return fail_os(EINVAL);
        std::string name(component);
        UniqueFd next(::openat(current.get(), name.c_str(), folder_flags));
        if (!next) {
            // Only a missing entry goes on to the creation below; a link, a plain file or a
            // refused access is a failure.
            if (errno != ENOENT)
                return fail_os();
            bool last = i + 1 == components.size();
            if (create == Create::No || !last)
                return std::optional<Dir>();
            // Asked only of a name about to be created; an existing folder is opened whatever its
            // bytes are.
            if (!ampora::utf8::valid(component))
                return fail("Unsupported library folder name");
            // The descriptor is given away here, which is fine only because each path through the
            // rest of this block returns.
            Dir parent(std::move(current));
            // Another process may create the folder between the open above and this mkdir; then
            // the folder it made is opened below.
            if (auto made = parent.mkdir(component); !made && !TRY(parent.exists(component)))
                return std::unexpected(made.error());
            auto created = TRY(parent.sub_if_present(component));
            if (!created)
                return fail(no_longer_exists(component), ampora::ErrorKind::NotFound);
            return created;
        }
        current = std::move(next);
    }
    return std::optional<Dir>(Dir(std::move(current)));
}

// Keeps absence apart from failure: ENOENT gives an empty optional, while a link or a plain file
// under the name is an error.
Result<std::optional<Dir>> Dir::sub_if_present(std::string_view name) const
{
    TRY(safe_name(name));
    UniqueFd child(io::openat(m_fd.get(), text(name), folder_flags));
    if (!child) {
        if (errno == ENOENT)
            return std::optional<Dir>();
        return fail_os();
    }
    return std::optional<Dir>(Dir(std::move(child)));
}

Result<Dir> Dir::sub(std::string_view name) const
{
    auto child = TRY(sub_if_present(name));
    if (!child)
        return fail(no_longer_exists(name), ampora::ErrorKind::NotFound);
    return std::move(*child);
}

Result<Dir> Dir::ensure(std::string_view name) const
{
    // Opened first: the folder is almost always there already.
    if (auto present = TRY(sub_if_present(name)))
        return std::move(*present);
    TRY(mkdir(name));
    return sub(name);
}

Result<void> Dir::mkdir(std::string_view name) const
{
    TRY(safe_name(name));
    // Open to the owner only. A name already taken is an error here, which root answers by looking
    // again with exists.
    if (::mkdirat(m_fd.get(), text(name).c_str(), 0700) != 0)
        return fail_os();
    return {};
}

// Looks at the entry itself and does not follow a link, so a link to nothing still counts as
// existing.
Result<bool> Dir::exists(std::string_view name) const
{
    TRY(safe_name(name));
    struct stat status { };
    if (::fstatat(m_fd.get(), text(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    return fail_os();
}

Result<File> Dir::file(std::string_view name) const
{
    TRY(safe_name(name));
    // Non-blocking, so that opening a FIFO or a device never waits.
    UniqueFd fd(io::openat(m_fd.get(), text(name), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return fail_os();
    // Asked of the open descriptor and not of the name, so the check holds for the very file that
    // is read later.
    auto status = TRY(status_of(fd.get()));
    if (!status.is_regular())
        return fail("Expected a regular file");
    return File(std::move(fd), status);
}

// Takes the caller's status instead of asking again, so it must belong to a regular file of this
// name: read sizes its room by it, and whole compares its size with the limit.
Result<File> Dir::listed_file(std::string_view name, const Status& listed) const
{
    TRY(safe_name(name));
    UniqueFd fd(io::openat(m_fd.get(), text(name), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return fail_os();
    return File(std::move(fd), listed);
}

Result<std::string> Dir::bytes(std::string_view name, uint64_t limit) const
{
    return TRY(this->file(name)).whole(name, limit);
}

Result<std::vector<DirEntry>> Dir::names() const
{
    // A second descriptor keeps the handle's own position untouched; when "." can no longer be
    // opened because the folder was removed, a duplicate still reads what is left.
    int listing = io::openat(m_fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The duplicate gets a number of 3 or more, clear of the standard streams. Unlike a fresh open
    // it shares its position with the handle.
    if (listing < 0 && errno == ENOENT)
        listing = ::fcntl(m_fd.get(), F_DUPFD_CLOEXEC, 3);
    if (listing < 0)
        return fail_os();
    UniqueFd owned(listing);
    FolderNames read;
    TRY(read.read(owned.get()));
    std::vector<DirEntry> entries;
    entries.reserve(read.entries().size());
    for (const ListedName& entry : read.entries())
        entries.push_back({ std::string(entry.name), entry.kind });
    return entries;
}

// Lists through the handle's own descriptor, which saves an open but moves its position, so two
// listings must not run on one handle at the same time.
Result<void> Dir::read_names(FolderNames& into)
{
    // An earlier listing leaves the position at the end; without going back, the next one would
    // find no entries.
    if (::lseek(m_fd.get(), 0, SEEK_SET) < 0)
        return fail_os();
    return into.read(m_fd.get());
}

// The name comes from a listing and skips the safe_name check. An entry that vanished since gives
// an empty optional.
Result<std::optional<Dir>> Dir::listed_sub(const ListedName& entry) const
{
    UniqueFd child(io::openat(m_fd.get(), entry.name, folder_flags));
    if (!child) {
        if (errno == ENOENT)
            return std::optional<Dir>();
        return fail_os();
    }
    return std::optional<Dir>(Dir(std::move(child)));
}

// The name is passed on as a C string, so the listing must keep a NUL after it.
Result<Status> Dir::listed_status(const ListedName& entry) const { return status_at(m_fd.get(), entry.name.data()); }

Result<void> Dir::new_file(std::string_view name, std::string_view bytes) const
{
    return new_file(name, std::span<const std::string_view>(&bytes, 1));
}

// Creates the file under its final name and never replaces one, since O_EXCL fails on any existing
// entry. The folder is not flushed here, so a caller that needs the new name to survive a crash
// has to call sync.
Result<void> Dir::new_file(std::string_view name, std::span<const std::string_view> pieces, Flush flush) const
{
    TRY(safe_name(name));
    std::string path = text(name);
    UniqueFd fd(::openat(m_fd.get(), path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        return fail_os();
    std::optional<ampora::Error> failure;
    for (std::string_view bytes : pieces) {
        if ((failure = io::write_all(fd.get(), bytes, name)))
            break;
    }
    // Skipped after a failed write, so that the first error is the one reported.
    if (!failure && flush == Flush::Yes && io::fsync(fd.get(), name) != 0)
        failure = os_error(errno);
    if (failure) {
        // A file cut short must not stay under its final name, so it is removed before the error
        // is returned.
        fd.reset();
        ::unlinkat(m_fd.get(), path.c_str(), 0);
        return fail(std::move(*failure));
    }
    return {};
}

// Moves an entry within a folder or between two. With Replace::No the kernel checks for an
// existing target and renames in one step, so a file that appears at the last moment is not
// overwritten. Neither folder is flushed here.
Result<void> Dir::publish(
    std::string_view source, const Dir& target, std::string_view target_name, Replace replace) const
{
    TRY(safe_name(source));
    TRY(safe_name(target_name));
    unsigned flags = replace == Replace::Yes ? 0 : RENAME_NOREPLACE;
    if (io::rename(m_fd.get(), source, target.m_fd.get(), target_name, flags) != 0)
        return fail_os();
    return {};
}

// The rest of the name must parse as a UUID, so a file that merely begins with the prefix is not
// taken for a temporary.
bool atomic_temporary_name(std::string_view name)
{
    return name.starts_with(atomic_temporary_prefix)
        && ampora::Uuid::parse(name.substr(atomic_temporary_prefix.size())).has_value();
}

Result<void> Dir::atomic(std::string_view name, std::string_view bytes, Flush flush) const
{
    return atomic(name, std::span<const std::string_view>(&bytes, 1), flush);
}

Result<void> Dir::atomic(std::string_view name, std::span<const std::string_view> pieces, Flush flush) const
{
    // When a piece fails, the early return destroys `write`, which removes the temporary and
    // leaves the old file in place.
    auto write = TRY(AtomicWrite::begin(*this, name, flush));
    for (std::string_view bytes : pieces)
        TRY(write.append(bytes));
    return write.commit();
}

Result<void> Dir::remove(std::string_view name) const
{
    TRY(safe_name(name));
    if (::unlinkat(m_fd.get(), text(name).c_str(), 0) != 0)
        return fail_os();
    return {};
}

Result<void> Dir::remove_empty_dir(std::string_view name) const
{
    TRY(safe_name(name));
    if (::unlinkat(m_fd.get(), text(name).c_str(), AT_REMOVEDIR) != 0) {
        // A folder that still has entries stays, and that counts as success. POSIX allows either
        // error for it.
        if (errno == ENOTEMPTY || errno == EEXIST)
            return {};
        return fail_os();
    }
    return {};
}

// Removes in two steps: the entry is renamed to a name made from `stage`, checked again there, and
// only then unlinked. A call that was interrupted can be repeated with the same `stage`: it finds
// the staged entry and goes on from the second check.
Result<void> Dir::remove_revision(
    std::string_view name, std::string_view revision, const ampora::Uuid& stage, LinkCheck check) const
{
    TRY(safe_name(name));
    std::string staged = ".delete-" + stage.to_string();
    // Only a regular file with the recorded revision goes; a folder, a link or anything else that
    // took the name is never removed. Statuses are read without opening, so a FIFO never blocks.
    auto matches = [&](const Status& status) {
        return status.is_regular() && token(status) == revision && (check == LinkCheck::Any || status.links == 1);
    };
    if (!TRY(exists(staged))) {
        // A missing entry, like one with another revision below, is a success with nothing
        // removed.
        if (!TRY(exists(name)))
            return {};
        if (!matches(TRY(entry_status(name))))
            return {};
        // The entry may have been swapped between the check and this rename, which is why the
        // check after it decides. The flush that follows records the staged name before anything
        // is deleted.
        TRY(publish(name, *this, staged, Replace::No));
        TRY(sync());
    }
    if (matches(TRY(entry_status(staged)))) {
        TRY(remove(staged));
        return sync();
    }
    // The entry changed after it was staged: give it back, beside a newer file if need be.
    std::string back = TRY(exists(name)) ? "Recovered-" + stage.to_string() : text(name);
    // Should a file take the name after the exists check, this fails instead of overwriting it,
    // and the entry stays under its staged name.
    TRY(publish(staged, *this, back, Replace::No));
    return sync();
}

Result<void> Dir::sync() const
{
    if (io::fsync(m_fd.get(), ".") != 0) {
        // Some file systems cannot flush a folder; that is no failure.
        if (errno == EINVAL)
            return {};
        return fail_os();
    }
    return {};
}

// Splits "Sources/Captures/a.json" into three parts. "Sources" alone has no slash and is refused,
// as is any other top folder. The parts are views into `path`, which must outlive them.
Result<std::vector<std::string_view>> project_path_parts(std::string_view path)
{
    size_t slash = path.find('/');
    if (slash == std::string_view::npos || !is_project_top(path.substr(0, slash)))
        return fail("Invalid project file path");
    std::vector<std::string_view> components;
    std::string_view rest = path;
    while (true) {
        size_t next = rest.find('/');
        components.push_back(rest.substr(0, next));
        if (next == std::string_view::npos)
            break;
        rest = rest.substr(next + 1);
    }
    for (std::string_view component : components) {
        TRY(safe_name(component));
        // This also keeps the ".delete-" names of remove_revision out of reach of project paths.
        if (component.starts_with('.'))
            return fail("A visible file or folder name is required");
    }
    return components;
}

Result<std::optional<Parent>> Dir::parent_if_present(std::string_view path) const
{
    return ParentFolders(*this).parent_if_present(path);
}

// For callers that need the folder: the absence that parent_if_present reports as an empty
// optional becomes a NotFound error.
Result<Parent> Dir::parent_of(std::string_view path) const
{
    auto parent = TRY(parent_if_present(path));
    if (!parent)
        return fail("The parent folder no longer exists.", ampora::ErrorKind::NotFound);
    return std::move(*parent);
}

Result<Status> Dir::status() const { return status_of(m_fd.get()); }

Result<Status> Dir::entry_status(std::string_view name) const
{
    TRY(safe_name(name));
    return status_at(m_fd.get(), text(name).c_str());
}

}
