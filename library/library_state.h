// The managed library state: the open library behind one process-wide mutex, opened on first use.
#pragma once

#include <mutex>

namespace quillon_lib::library {

class LibraryState {
public:
    std::mutex& mutex() { return m_mutex; }

private:
    std::mutex m_mutex;
};

}
