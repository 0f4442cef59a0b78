// A fresh folder in the system's temporary folder that only this user can enter (0700), removed
// with everything in it when dropped.
#pragma once

#include "platform/error.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ampora::fs {

class PrivateTempFolder {
public:
    // ".tmp" and six random letters and digits, under $TMPDIR or /tmp.
    [[nodiscard]] static Result<PrivateTempFolder> create();

    PrivateTempFolder(PrivateTempFolder&& other) noexcept
        : m_path(std::exchange(other.m_path, {}))
    {
    }
    PrivateTempFolder& operator=(PrivateTempFolder&&) = delete;
    // A failure to remove it is ignored.
    ~PrivateTempFolder();

    const std::filesystem::path& path() const { return m_path; }

private:
    explicit PrivateTempFolder(std::filesystem::path path)
        : m_path(std::move(path))
    {
    }
    std::filesystem::path m_path;
};

// Plain file steps inside such a folder, which holds nothing but this process's own files.

// The whole file, following links; more than `limit` bytes is "<path> holds more than <limit> bytes.".
[[nodiscard]] Result<std::string> read_small_file(const std::filesystem::path& path, uint64_t limit);

// A new file (it must not exist; a link is never followed) holding exactly `bytes`, mode 0600.
[[nodiscard]] Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes);

}
