// The day indexes a listing or a reading history made for the captures it had to read or knew only
// by their bytes, written after it has answered: for years of captures copied from a backup they
// are thousands of files. Each is written without a flush: a day index is a cache its reader checks.
#pragma once

#include "energy/catalogue/summary_cache.h"
#include "library/files/dir.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace quillon_lib::library::energy {

struct PendingIndex {
    // The capture file's path in the project, and its item id.
    std::string path;
    std::string item_id;
    // The file the index was made for.
    Fingerprint print;
    std::string text;
};

class IndexWriteBack {
public:
    // The one writer of the process.
    static IndexWriteBack& shared();

    // Writes them in turn on a thread of its own, each only while the capture's file is still the
    // one it was made for; best effort, as every day index. Each check and write holds the lock of
    // the library at `root`, which every library operation (a capture's deletion too) holds.
    void write(std::filesystem::path root, files::Dir project, std::vector<PendingIndex> indexes);
    // Returns once everything handed over so far is written or given up. Never call it holding the
    // library's lock.
    void wait();

private:
    struct Batch {
        std::shared_ptr<const std::filesystem::path> root;
        std::shared_ptr<const files::Dir> project;
        PendingIndex index;
    };

    void run(std::stop_token stop);

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<Batch> m_queue;
    bool m_writing = false;
    // The bytes of the index texts written and freed since the freed memory was last given back.
    size_t m_freed_bytes = 0;
    // Last, so that it stops and is joined before the queue goes.
    std::jthread m_thread;
};

}
