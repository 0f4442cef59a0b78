// The captures of a listing met in turn, each one's folder, fingerprint and kept entry taken a few
// captures before it is read. A capture the summaries cache does not hold has its day index opened
// and asked of the disk then; and while the listing meets captures whose bytes it must read (a
// library copied or restored from backup), their files too: the disk then fetches many at once
// while the capture in hand is checked, rather than the listing waiting on each file in turn.
#pragma once

#include "energy/catalogue/history/index_beside.h"
#include "energy/catalogue/summary_cache.h"
#include "library/files/parent_folders.h"
#include "library/store/library.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon_lib::library::energy {

// Enough files asked at once to keep the disk busy while one is checked; few enough that the
// pages asked are still held when their turn comes.
inline constexpr size_t captures_ahead = 32;

class CapturesAhead {
public:
    struct Met {
        const store::SnapshotItem* item = nullptr;
        ampora::Result<files::Parent> parent;
        std::optional<Fingerprint> print;
        // The cache's entry for the file as it is, its archive mark not yet applied.
        std::optional<SnapshotEntry> kept;
        history::OpenedAhead opened;
    };

    // `paths` and `cache` outlive this; `root` names the library in the cache.
    CapturesAhead(files::ParentFolders& folders, const std::unordered_map<std::string, std::string>& paths,
        std::vector<const store::SnapshotItem*> items, const SummaryCache& cache, std::string root);

    // The next capture, none after the last.
    [[nodiscard]] std::optional<Met> next();
    // Whether the capture last met had its bytes read, which says whether those ahead will be.
    void bytes_read(bool read);

private:
    void meet_one();
    void ask(Met& met) const;

    files::ParentFolders& m_folders;
    const std::unordered_map<std::string, std::string>& m_paths;
    std::vector<const store::SnapshotItem*> m_items;
    const SummaryCache& m_cache;
    std::string m_root;
    size_t m_met = 0;
    std::deque<Met> m_ahead;
    bool m_reading = false;
};

}
