// The safe folder handle: every file under the library, the settings folder and the caches is
// reached relative to an open folder, by one checked name, never through a symbolic link.
#pragma once

#include "library/files/folder_names.h"
#include "library/files/safe_name.h"
#include "library/files/status.h"
#include "platform/error.h"
#include "platform/fs/unique_fd.h"
#include "platform/uuid/uuid.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::library::files {

using ampora::Result;

enum class Create { No, Yes };
enum class Replace { No, Yes };
// Whether remove_revision also requires the file to have exactly one link.
enum class LinkCheck { Any, SingleLink };
// Whether a write waits until its bytes and its name are on the disk. Flush::No is for a cache
// whose reader takes a file a crash left empty or cut short for no file, never for a whole one.
enum class Flush { No, Yes };

struct DirEntry {
    std::string name;
    EntryKind kind = EntryKind::Unknown;
    bool operator==(const DirEntry&) const = default;
};

// A regular file opened read-only, with the status taken when it was opened.
class File {
public:
    File(ampora::fs::UniqueFd fd, Status status)
        : m_fd(std::move(fd))
        , m_status(status)
    {
    }

    int fd() const { return m_fd.get(); }
    const Status& status() const { return m_status; }

    // Reads from the current position until the end or until `limit` bytes were read.
    [[nodiscard]] Result<std::string> read(uint64_t limit);
    // The whole content of at most `limit` bytes, as Dir::bytes reads it; `name` is for the error.
    [[nodiscard]] Result<std::string> whole(std::string_view name, uint64_t limit);
    // Asks the system to start reading the whole file into memory and returns at once, so that a
    // read of it soon after need not wait on the disk; best effort.
    void read_soon() const;
    // Hands the bytes from the current position to `piece` as they are read, through a small buffer,
    // until the end or until more than `limit` bytes came; answers how many bytes came.
    [[nodiscard]] Result<uint64_t> read_pieces(uint64_t limit, const std::function<void(std::string_view)>& piece);
    // Sets the permission bits (retried when interrupted).
    [[nodiscard]] Result<void> set_permissions(uint32_t mode);

private:
    ampora::fs::UniqueFd m_fd;
    Status m_status;
};

// The folder that holds a project-relative path, and the path's last component.
struct Parent;

class Dir {
public:
    Dir(Dir&&) noexcept = default;
    Dir& operator=(Dir&&) noexcept = default;

    // The folder at an absolute path, opened from "/" one component at a time; absent when a
    // component is missing. With Create::Yes a missing last component is created (mode 0700).
    [[nodiscard]] static Result<std::optional<Dir>> root(const std::filesystem::path& path, Create create);

    [[nodiscard]] Result<std::optional<Dir>> sub_if_present(std::string_view name) const;
    // Missing is "Folder <name> no longer exists."
    [[nodiscard]] Result<Dir> sub(std::string_view name) const;
    // The child folder, created first when nothing has the name.
    [[nodiscard]] Result<Dir> ensure(std::string_view name) const;
    [[nodiscard]] Result<void> mkdir(std::string_view name) const;
    // True for an entry of any kind, a dangling link included.
    [[nodiscard]] Result<bool> exists(std::string_view name) const;
    // The name opened as a regular file; anything else is "Expected a regular file".
    [[nodiscard]] Result<File> file(std::string_view name) const;
    // The name opened for reading with the status a listing took a moment ago, not taken again:
    // what stopped being a regular file since fails at its first read.
    [[nodiscard]] Result<File> listed_file(std::string_view name, const Status& listed) const;
    // The whole content of a regular file of at most `limit` bytes.
    [[nodiscard]] Result<std::string> bytes(std::string_view name, uint64_t limit) const;
    // Entries sorted by name in byte order; "." and ".." and names that are not UTF-8 left out.
    [[nodiscard]] Result<std::vector<DirEntry>> names() const;
    // The same entries read into room the caller keeps, through the handle's own descriptor from
    // its start: for a handle only the caller reads, as another reader would move the position.
    [[nodiscard]] Result<void> read_names(FolderNames& into);
    // A subfolder or the status of an entry by a name this folder's listing gave: one component
    // from the kernel, so it is not checked or copied again; which names to follow is the caller's.
    [[nodiscard]] Result<std::optional<Dir>> listed_sub(const ListedName& entry) const;
    [[nodiscard]] Result<Status> listed_status(const ListedName& entry) const;
    // A new file (it must not exist) with exactly these bytes, mode 0600, flushed to disk unless
    // told not to.
    [[nodiscard]] Result<void> new_file(std::string_view name, std::string_view bytes) const;
    // The same with the bytes of `pieces` one after another.
    [[nodiscard]] Result<void> new_file(
        std::string_view name, std::span<const std::string_view> pieces, Flush flush = Flush::Yes) const;
    // Renames `source` of this folder to `target_name` in `target`; Replace::No never replaces.
    [[nodiscard]] Result<void> publish(
        std::string_view source, const Dir& target, std::string_view target_name, Replace replace) const;
    // Replaces or creates the file through a ".write-<uuid>" temporary and a rename, both flushed
    // to disk unless told not to.
    [[nodiscard]] Result<void> atomic(std::string_view name, std::string_view bytes, Flush flush = Flush::Yes) const;
    [[nodiscard]] Result<void> atomic(
        std::string_view name, std::span<const std::string_view> pieces, Flush flush = Flush::Yes) const;
    [[nodiscard]] Result<void> remove(std::string_view name) const;
    // Removes the child folder when it is empty; a folder that still holds entries stays.
    [[nodiscard]] Result<void> remove_empty_dir(std::string_view name) const;
    // Deletes the file only while it still has `revision`, staged through ".delete-<stage>" so that
    // a repeated call after an interruption goes on where it stopped.
    [[nodiscard]] Result<void> remove_revision(
        std::string_view name, std::string_view revision, const ampora::Uuid& stage, LinkCheck check) const;
    // Flushes the folder itself.
    [[nodiscard]] Result<void> sync() const;
    // The folder holding a project-relative path under Sources, Sessions or Deliverables;
    // absent when a folder on the way is missing.
    [[nodiscard]] Result<std::optional<Parent>> parent_if_present(std::string_view path) const;
    // Missing is "The parent folder no longer exists."
    [[nodiscard]] Result<Parent> parent_of(std::string_view path) const;
    // The status of the folder itself.
    [[nodiscard]] Result<Status> status() const;
    // The status of the entry with that name, never following a link (a link reports itself).
    [[nodiscard]] Result<Status> entry_status(std::string_view name) const;

    // For flock and fstat.
    int fd() const { return m_fd.get(); }

private:
    explicit Dir(ampora::fs::UniqueFd fd)
        : m_fd(std::move(fd))
    {
    }

    ampora::fs::UniqueFd m_fd;
};

struct Parent {
    Dir folder;
    std::string leaf;
};

// A project-relative path's components: under Sources, Sessions or Deliverables, each a safe and
// visible name.
[[nodiscard]] Result<std::vector<std::string_view>> project_path_parts(std::string_view path);

inline constexpr std::string_view atomic_temporary_prefix = ".write-";

// Whether `name` is the temporary of an `atomic` write (".write-<uuid>"); one seen while no write
// can be under way is what a killed write left.
[[nodiscard]] bool atomic_temporary_name(std::string_view name);

}
