// A test fixture: a throwaway library holding one project folder, Alpha, and its index as stored.
#pragma once

#include "library/store/index.h"
#include "tests/support/library_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quillon_lib::library::testing {

class AlphaProjectTest : public ::testing::Test {
protected:
    static std::filesystem::path index_path(const std::filesystem::path& project)
    {
        return project / ".pellam/nightly/index.json";
    }
    std::filesystem::path index_path() const { return index_path(m_alpha); }

    // Read from the file, past what the library holds in memory.
    static store::Index stored_index(const std::filesystem::path& project)
    {
        auto index = store::parse_index(read_file(index_path(project)));
        if (!index)
            throw std::runtime_error(index.error().message);
        return std::move(*index);
    }
    store::Index stored_index() const { return stored_index(m_alpha); }

    LibraryFolder m_folder;
    std::filesystem::path m_alpha = m_folder.add_project("Alpha");
};

}
