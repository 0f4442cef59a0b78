// Meeting a listing's captures a few ahead of reading them.
#include "energy/catalogue/captures_ahead.h"

#include "energy/catalogue/history/date_index.h"
#include "energy/catalogue/stored_capture.h"

namespace quillon_lib::library::energy {

CapturesAhead::CapturesAhead(files::ParentFolders& folders, const std::unordered_map<std::string, std::string>& paths,
    std::vector<const store::SnapshotItem*> items, const SummaryCache& cache, std::string root)
    : m_folders(folders)
    , m_paths(paths)
    , m_items(std::move(items))
    , m_cache(cache)
    , m_root(std::move(root))
{
}

// A file that does not open becomes an empty optional instead of an error, so asking ahead cannot
// fail the listing.
static std::optional<files::File> asked(ampora::Result<files::File> file)
{
    if (!file)
        return std::nullopt;
    file->read_soon();
    return std::move(*file);
}

// Skips captures answered by the cache, without a folder, or already opened, so calling it again
// for a waiting capture does not open its file twice.
void CapturesAhead::ask(Met& met) const
{
    if (met.kept || !met.parent || met.opened.capture || !m_reading)
        return;
    met.opened.capture = asked(met.parent->folder.file(met.parent->leaf));
}

void CapturesAhead::meet_one()
{
    const store::SnapshotItem* item = m_items[m_met++];
    Met met { item, capture_parent(m_folders, m_paths, item->id), std::nullopt, std::nullopt, {} };
    // The fingerprint comes first because the cache lookup needs it; without one the capture
    // counts as not kept.
    met.print = met.parent ? file_fingerprint(*met.parent) : std::nullopt;
    met.kept = met.print ? m_cache.find(m_root, item->id, *met.print) : std::nullopt;
    // Any capture the cache does not hold has its day index read.
    if (!met.kept && met.parent)
        met.opened.index = asked(met.parent->folder.file(history::date_index_name(item->id)));
    ask(met);
    m_ahead.push_back(std::move(met));
}

std::optional<CapturesAhead::Met> CapturesAhead::next()
{
    // The bound is inclusive: the first call meets 33 captures, hands out one and leaves 32
    // waiting. Later calls add one for each taken.
    while (m_met < m_items.size() && m_ahead.size() <= captures_ahead)
        meet_one();
    if (m_ahead.empty())
        return std::nullopt;
    Met met = std::move(m_ahead.front());
    m_ahead.pop_front();
    return met;
}

void CapturesAhead::bytes_read(bool read)
{
    if (read == m_reading)
        return;
    // Set before the loop, since ask reads it. Turning it off leaves files already opened as they
    // are.
    m_reading = read;
    for (Met& met : m_ahead)
        ask(met);
}

}
