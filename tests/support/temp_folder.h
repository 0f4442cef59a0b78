// A throwaway folder for tests of code that works on real files, removed with its contents.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillon_lib::library::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Canonical, so that no link lies on the way to it.
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Writes a file (creating its parent folders) and reads one back; test helpers, they throw.
void write_file(const std::filesystem::path& path, std::string_view content);
std::string read_file(const std::filesystem::path& path);
// Writes an executable (0755) script, replacing any earlier one at once, so a program that runs it
// meanwhile meets the old or the new one and never a half-written file.
void write_program(const std::filesystem::path& path, std::string_view script);

}
