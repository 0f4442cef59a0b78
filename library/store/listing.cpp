// Comparing what two listings were made from.
#include "library/store/listing.h"

#include "library/store/library.h"

#include <algorithm>

namespace quillon_lib::library::store {

namespace {

// Everything the listing takes from a file comes from its path and its status. The status-change
// time is compared too: it moves with every write, even one that keeps the modification time.
bool same_file(const ScannedFile& a, const ScannedFile& b)
{
    const files::Status& x = a.status;
    const files::Status& y = b.status;
    return a.path == b.path && a.kind == b.kind && a.openable == b.openable && x.device == y.device
        && x.inode == y.inode && x.size == y.size && x.mode == y.mode && x.modified == y.modified
        && x.changed == y.changed && x.born == y.born;
}

bool same_source(const ListingSource& a, const ListingSource& b)
{
    return a.folder == b.folder && !a.index_token.empty() && a.index_token == b.index_token
        && a.scan.folders == b.scan.folders && a.workflows == b.workflows
        && std::ranges::equal(a.scan.files, b.scan.files, same_file);
}

}

bool same_sources(const std::vector<ListingSource>& a, const std::vector<ListingSource>& b)
{
    return std::ranges::equal(a, b, same_source);
}

Result<std::string> Library::snapshot_text()
{
    auto projects = TRY(this->projects(IndexUse::Take));
    auto sources = TRY(listing_sources(projects));
    if (m_listing && same_sources(m_listing->sources, sources)) {
        for (auto& project : projects)
            std::move(project).return_index();
        return m_listing->text;
    }
    m_listing.reset();
    // The build takes the scans; copies stay for the next comparison.
    std::vector<ProjectScan> scans;
    scans.reserve(sources.size());
    for (const auto& source : sources)
        scans.push_back(source.scan);
    Snapshot snapshot = TRY(build_snapshot(projects, sources));
    for (size_t i = 0; i < sources.size(); ++i)
        sources[i].scan = std::move(scans[i]);
    m_listing = Listing { std::move(sources), snapshot.json_text() };
    return m_listing->text;
}

}
