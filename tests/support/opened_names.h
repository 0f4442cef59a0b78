// Counts the folders and files a job opens by name, through the file I/O seam, for tests that show
// what a job touches.
#pragma once

#include "library/files/io_seam.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::library::testing {

// The names a job opens (folders and files) while it runs.
class OpenedNames {
public:
    OpenedNames()
        : m_watch([this](std::string_view name) {
            std::lock_guard lock(m_mutex);
            m_names.emplace_back(name);
        })
    {
    }

    size_t count(std::string_view name)
    {
        std::lock_guard lock(m_mutex);
        return size_t(std::ranges::count(m_names, name));
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_names;
    files::ScopedOpenWatch m_watch;
};

}
