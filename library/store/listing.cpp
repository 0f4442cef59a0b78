// Listing the library from the last listing's pieces: only projects whose walk, index or
// workflows changed are enumerated and written again.
#include "library/store/listing.h"

#include "library/store/library.h"
#include "library/store/snapshot_json.h"
#include "platform/runtime/allocator.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <atomic>
#include <set>

namespace quillon_lib::library::store {

namespace {

// Above this many items a rebuilt listing hands its freed memory back.
constexpr size_t large_listing_items = 20'000;

// The last listing's part for the project in `folder`, taken out of it; `at` is where it is looked
// for first, as the projects of an unchanged library keep their places.
std::unique_ptr<ListedProject> take_listed(
    std::vector<std::unique_ptr<ListedProject>>& listed, size_t at, const std::string& folder)
{
    if (at < listed.size() && listed[at] && listed[at]->source.folder == folder)
        return std::move(listed[at]);
    auto found = std::ranges::find_if(listed, [&](const auto& part) { return part && part->source.folder == folder; });
    return found == listed.end() ? nullptr : std::move(*found);
}

// Whether the project's workflows are those the part was listed with; a part read back from the
// cache folder knows them by the text they wrote.
bool same_workflows(const ListedProject& part, const std::map<std::string, workflows::Workflow>& project_workflows)
{
    if (!part.workflows_as_text)
        return part.source.workflows == project_workflows;
    std::string written;
    snapshot_json::write_workflows(written, project_workflows);
    return written == part.text.workflows;
}

}

void Library::keep_listing_in(const std::filesystem::path& cache_folder)
{
    if (!m_listing_keeper || m_listing_keeper->folder() != cache_folder)
        m_listing_keeper = std::make_unique<ListingKeeper>(cache_folder);
}

void Library::wait_for_kept_listing()
{
    if (m_listing_keeper)
        m_listing_keeper->wait();
}

Result<std::shared_ptr<const std::string>> Library::snapshot_text()
{
    // The last listing is set again only once the new one is whole: a failure leaves none, and
    // the next listing builds every project.
    bool rewritten = false;
    Listing last = m_listing ? std::move(*m_listing) : Listing {};
    m_listing.reset();
    // The first listing of a run starts from the one an earlier run kept, whole or not at all. A
    // notice about a damaged index says what this run's open found, which the kept one cannot know.
    // Its indexes are read only once a project is not as kept: an index of years of captures takes
    // longer to read than the whole walk, and the kept text already says what it holds.
    const bool from_kept = !last.text && !m_kept_listing_read && m_listing_keeper;
    auto projects = TRY(this->projects(from_kept ? IndexUse::Defer : IndexUse::Take));
    // A deferred index that cannot be read now is read again as every open reads it, by a listing
    // that starts from nothing. Beside the kept text, which is as large, its own text is not held whole.
    auto read_index = [&](Project& project) -> bool {
        if (read_deferred_index(project, last.text ? Project::IndexText::InPieces : Project::IndexText::Whole))
            return true;
        for (auto& opened : projects)
            std::move(opened).return_index();
        return false;
    };
    if (from_kept) {
        m_kept_listing_read = true;
        if (m_index_notices.empty() && m_unavailable.empty()) {
            if (auto kept = m_listing_keeper->read(m_root))
                last = std::move(*kept);
        }
    }

    std::vector<std::unique_ptr<ListedProject>> listed;
    listed.reserve(projects.size());
    std::vector<size_t> changed;
    bool same_places = true;
    std::set<std::string> seen;
    // The first listing of a run reads every capture folder anyway: it sweeps them as it goes.
    const CaptureSweep sweep = m_capture_sweep_pending ? CaptureSweep::Yes : CaptureSweep::No;
    bool swept_all = sweep == CaptureSweep::Yes;
    for (size_t i = 0; i < projects.size(); ++i) {
        Project& project = projects[i];
        auto pellam = TRY(project.folder().sub_if_present(".pellam"));
        if (!pellam)
            return ampora::fail("Folder .pellam no longer exists.", ampora::ErrorKind::NotFound);
        auto project_workflows = workflows::load(*pellam);
        bool in_place
            = i < last.projects.size() && last.projects[i] && last.projects[i]->source.folder == project.name();
        same_places = same_places && in_place;
        auto part = take_listed(last.projects, i, project.name());
        if (!part)
            part = std::make_unique<ListedProject>();
        const bool sources_same = !part->source.index_token.empty() && part->source.index_token == project.index_token()
            && same_workflows(*part, project_workflows);
        // A project whose index and workflows are as they were is walked against the record of its
        // last walk, which keeps nothing; any other is walked whole for its enumeration. Either
        // walk sweeps the capture folders it reads when asked to.
        const bool against_record = sources_same && part->walked;
        auto walk = against_record ? walk_against(project.folder(), *part->walked, sweep)
                                   : Result<ScanChange>(ScanChange::Changed);
        const bool reused = walk && *walk == ScanChange::Same && !kept_copy_removed(project);
        if (!reused && !read_index(project))
            return snapshot_text();
        if (!seen.insert(reused ? part->text.id : project.index().id).second)
            return ampora::fail("Duplicate project ID in this library");
        if (reused) {
            part->unavailable.clear();
            part->source.workflows = std::move(project_workflows);
            part->workflows_as_text = false;
            listed.push_back(std::move(part));
            continue;
        }
        if (walk) {
            ProjectScan& scan = part->source.scan;
            // The index and the last walk say about how many files to expect.
            const size_t entries = project.index().entries.size();
            scan.files.reserve(std::max(entries + entries / 8, part->walked ? part->walked->file_count : 0));
            walk = scan_project(project.folder(), scan, sweep);
        }
        if (!walk) {
            // A folder that cannot be walked keeps this project alone out of the listing.
            swept_all = false;
            set_unavailable(project, walk.error());
            projects.erase(projects.begin() + ptrdiff_t(i));
            --i;
            same_places = false;
            continue;
        }
        part->unavailable.clear();
        part->walked.reset();
        part->source.folder = project.name();
        part->source.index_token.clear();
        part->source.workflows = std::move(project_workflows);
        part->workflows_as_text = false;
        changed.push_back(i);
        listed.push_back(std::move(part));
    }
    // What a project that could not be opened or walked, or a folder that is no project, holds is
    // left to the whole sweep.
    if (swept_all && m_unavailable.empty() && !m_other_folders)
        m_capture_sweep_pending = false;
    // Each project that could not be opened stands in the text by its sentence alone, after the others.
    bool unavailable_changed = false;
    std::vector<size_t> changed_unavailable;
    for (const auto& unavailable : m_unavailable) {
        const size_t place = listed.size();
        same_places = same_places && place < last.projects.size() && last.projects[place]
            && last.projects[place]->source.folder == unavailable.folder;
        auto part = take_listed(last.projects, place, unavailable.folder);
        if (!part || part->unavailable != unavailable.sentence) {
            part = std::make_unique<ListedProject>();
            part->source.folder = unavailable.folder;
            part->unavailable = unavailable.sentence;
            part->text.id = unavailable_key(unavailable.folder);
            part->text.issues.add_text(part->text.id, unavailable.sentence);
            changed_unavailable.push_back(place);
            unavailable_changed = true;
        }
        listed.push_back(std::move(part));
    }
    same_places = same_places && listed.size() == last.projects.size();
    // Items written anew take ids no other project's entries hold.
    if (!changed.empty()) {
        for (auto& project : projects) {
            if (!read_index(project))
                return snapshot_text();
        }
    }

    for (size_t i : changed) {
        Project& project = projects[i];
        ListedProject& part = *listed[i];
        const std::string id = project.index().id;
        // The items, their paths and revisions are written as they are made, straight into the
        // project's pieces: the snapshot keeps only the project's other members.
        Snapshot snapshot;
        snapshot.workflows[id] = part.source.workflows;
        snapshot.projects.push_back({ project.index().color, id, project.name() });
        m_texts_listed = 0;
        ProjectText text;
        TRY(enumerate(project, part.source.scan, snapshot, projects, &text));
        // Only the walk's record stays with the listing, for the next comparison.
        part.walked = record_of(part.source.scan);
        const size_t walked_files = part.source.scan.files.size();
        part.source.scan = {};
        if (walked_files >= large_listing_items)
            ampora::runtime::return_freed_memory();
        note_index_issue(project, snapshot);
        part.texts_listed = m_texts_listed;
        part.source.index_token = project.index_token();
        write_project_pieces(snapshot, text);
        part.text = std::move(text);
    }
    for (auto& project : projects)
        std::move(project).return_index();

    size_t texts_listed = 0;
    size_t item_count = 0;
    for (const auto& part : listed) {
        texts_listed += part->texts_listed;
        item_count += part->text.item_count;
    }
    // Every listed text item looked its id up once; a cache of that size holds no other id.
    bool prune = m_text_cache.size() != texts_listed;
    std::shared_ptr<std::string> text = std::move(last.text);
    std::vector<ProjectText*> pieces;
    pieces.reserve(listed.size());
    for (const auto& part : listed)
        pieces.push_back(&part->text);
    if (!changed.empty() || unavailable_changed || !same_places || !text || prune) {
        // The items of projects listed as before are in the last text alone: they come back into
        // their pieces before that text is let go or written over. The fence orders the last
        // sender's reads, before it let go, ahead of the writes below.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (text)
            take_pieces_from(*text, last.order, pieces);
        // A text still being sent keeps its bytes; otherwise its room takes the new one. Either
        // way it is read once more, for the sections kept in its order.
        const bool still_sent = text && text.use_count() > 1;
        std::shared_ptr<std::string> last_text = text;
        if (!text || still_sent)
            text = std::make_shared<std::string>();
        std::vector<char> changed_places(listed.size(), 0);
        for (size_t i : changed)
            changed_places[i] = 1;
        for (size_t i : changed_unavailable)
            changed_places[i] = 1;
        const auto from_last = last_text && same_places
            ? std::optional<LastListing>(LastListing { *last_text, changed_places })
            : std::nullopt;
        std::vector<std::string_view> ids;
        const bool spliced = splice_listing(*text, ampora::utf8::lossy(m_root.native()),
            { pieces.begin(), pieces.end() }, prune ? &ids : nullptr, last.order, from_last, &pieces);
        last_text.reset();
        if (!spliced) {
            // Two projects list the same item id: the whole snapshot fails as it would have.
            auto snapshot = TRY(this->snapshot());
            ++m_texts_written;
            return std::make_shared<const std::string>(snapshot.json_text());
        }
        if (prune) {
            m_text_cache.keep_only(
                [&](const std::string& id) { return std::ranges::binary_search(ids, std::string_view(id)); });
        }
        m_text_cache.reclaim();
        m_last_item_count = item_count;
        leave_pieces_in(*text, last.order, pieces);
        ++m_texts_written;
        rewritten = true;
    }
    m_listing = Listing { std::move(listed), text, std::move(last.order) };
    // A listing a notice or an unavailable project is part of is not kept: the next run says anew
    // what its own opens find.
    if (rewritten && m_listing_keeper && m_index_notices.empty() && m_unavailable.empty()
        && std::ranges::all_of(m_listing->projects, [](const auto& part) { return part->walked.has_value(); }))
        m_listing_keeper->keep(m_root, *m_listing);
    // A listing of a large library written again leaves the heap holding every item it built and
    // freed (the indexes read, the items written, the pieces taken back from the last text); the
    // library keeps only the text and what its projects were made from, so the rest goes back
    // rather than staying resident.
    if (rewritten && m_last_item_count >= large_listing_items)
        ampora::runtime::return_freed_memory();
    return text;
}

}
