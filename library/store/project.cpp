// Opening a project, its write journal and its index.
#include "library/store/project.h"

#include "library/files/atomic_write.h"
#include "library/files/damaged_name.h"
#include "library/store/index_in_pieces.h"
#include "library/store/index_salvage.h"
#include "library/store/project_problem.h"
#include "platform/runtime/allocator.h"
#include "platform/uuid/uuid.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace quillon_lib::library::store {

using ampora::fail;

namespace {

constexpr const char* index_name = "index.json";
constexpr const char* journal_name = "pending.json";
constexpr const char* too_large = "Nightly metadata exceeds the supported size";
constexpr size_t large_index_text = 1 << 20;

// Whole-file appends to `file`, refused once the text passes the supported size.
TextPieces within_limit(files::AtomicWrite& file, bool& too_large_text)
{
    return [&file, &too_large_text](std::string_view piece) -> Result<void> {
        if (file.size() + piece.size() > metadata_limit) {
            too_large_text = true;
            return fail(too_large);
        }
        return file.append(piece);
    };
}

bool known_color(std::string_view color)
{
    return std::find(std::begin(project_colors), std::end(project_colors), color) != std::end(project_colors);
}

bool valid_staged_name(std::string_view name)
{
    return name.size() > 8 && name.starts_with(".content-") && files::safe_name(name).has_value();
}

// A path lies inside a folder that an earlier write of the same journal is still to move into place.
bool inside_any(std::string_view path, const std::vector<std::string>& folders)
{
    for (const auto& folder : folders) {
        if (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/')
            return true;
    }
    return false;
}

}

std::optional<Index> IndexCache::find(const std::string& folder, const std::string& token, IndexUse use)
{
    auto it = m_indexes.find(folder);
    if (it == m_indexes.end() || it->second.first != token)
        return std::nullopt;
    if (use == IndexUse::Copy)
        return it->second.second;
    // Copying every entry of every project on each snapshot was a large part of its cost.
    std::optional<Index> taken(std::move(it->second.second));
    m_indexes.erase(it);
    return taken;
}

void IndexCache::keep(const std::string& folder, std::string token, Index index)
{
    m_deferred.erase(folder);
    m_indexes.insert_or_assign(folder, std::pair { std::move(token), std::move(index) });
}

void IndexCache::retain(const std::vector<std::string>& folders)
{
    auto gone
        = [&](const auto& cached) { return std::find(folders.begin(), folders.end(), cached.first) == folders.end(); };
    std::erase_if(m_indexes, gone);
    std::erase_if(m_shared_identities, gone);
    std::erase_if(m_deferred,
        [&](const std::string& folder) { return std::find(folders.begin(), folders.end(), folder) == folders.end(); });
}

std::optional<std::string> IndexCache::holder(const std::string& item_id) const
{
    for (const auto& [folder, cached] : m_indexes) {
        if (cached.second.entries.contains(item_id))
            return folder;
    }
    return std::nullopt;
}

const std::vector<std::string>& IndexCache::shared_identities(
    const std::string& folder, const std::string& token, const Index& index)
{
    auto& [kept_token, shared] = m_shared_identities[folder];
    if (!token.empty() && kept_token == token)
        return shared;
    // Sorted by their hashes, which ties alone compare as text: sorting a quarter million
    // identities by their long common prefixes cost the first pick of a large library more than
    // reading the entries it picks.
    std::vector<std::pair<size_t, std::string_view>> identities;
    identities.reserve(index.entries.size());
    for (const auto& [id, entry] : index.entries)
        identities.emplace_back(std::hash<std::string_view> {}(entry.identity), entry.identity);
    std::ranges::sort(identities);
    shared.clear();
    for (size_t i = 1; i < identities.size(); ++i) {
        if (identities[i] == identities[i - 1])
            shared.emplace_back(identities[i].second);
    }
    std::ranges::sort(shared);
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
    kept_token = token;
    return shared;
}

bool IndexCache::first_sweep(const std::string& folder_identity) { return m_swept.insert(folder_identity).second; }

Result<std::optional<Project>> Project::open(
    const files::Dir& root, std::string_view name, IndexCache* cache, IndexUse use)
{
    auto opened = open_files(root, name, cache, use);
    if (!opened)
        return fail(project_problem::failed_open(name, opened.error().message));
    return opened;
}

Result<std::optional<Project>> Project::open_files(
    const files::Dir& root, std::string_view name, IndexCache* cache, IndexUse use)
{
    constexpr auto not_a_project = [] { return std::optional<Project>(); };
    auto folder = root.sub(name);
    if (!folder)
        return not_a_project();
    for (const char* top : { "Sources", "Sessions", "Deliverables" }) {
        if (!folder->sub(top))
            return not_a_project();
    }
    auto pellam = folder->sub(".pellam");
    if (!pellam)
        return not_a_project();
    // A folder marked as a project by another program counts only once it has our index.
    if (TRY(pellam->exists("project.json"))) {
        auto nightly = pellam->sub_if_present("nightly");
        if (!nightly || !*nightly)
            return not_a_project();
        auto has_index = (*nightly)->exists(index_name);
        if (!has_index || !*has_index)
            return not_a_project();
    }
    files::Dir nightly = TRY(pellam->ensure("nightly"));
    Project project(std::string(name), Index::fresh("blue"), std::move(*folder), std::move(nightly), cache);
    project.m_use = use;
    auto unreadable = [&](NightlyFile file, const ampora::Error& error) {
        return fail(project_problem::unreadable(name, file, error.message));
    };

    auto has_journal = project.m_nightly.exists(journal_name);
    if (!has_journal)
        return unreadable(NightlyFile::Journal, has_journal.error());
    auto has_index = project.m_nightly.exists(index_name);
    if (!has_index)
        return unreadable(NightlyFile::Index, has_index.error());
    // What the sweep removes was left by a write cut short before this process first came here, or by
    // one whose journal is replayed now: later opens would only list the folder again, and ext4 never
    // shrinks a folder that years of staged writes have grown.
    auto identity = project.m_folder.status();
    const bool sweep = *has_journal || !cache || !identity || cache->first_sweep(files::identity(*identity));
    // A newer program's files are left exactly as they are: its index is looked at before anything
    // here is replayed or swept.
    if (sweep && *has_index)
        TRY(project.check_index_head());

    if (*has_journal) {
        auto text = project.m_nightly.bytes(journal_name, metadata_limit);
        if (!text)
            return unreadable(NightlyFile::Journal, text.error());
        auto journal = parse_pending(*text);
        if (!journal)
            return fail(project_problem::damaged_journal(name, journal.error().message));
        if (journal->index.version != 1)
            return fail(project_problem::other_version(name, NightlyFile::Journal, journal->index.version));
        if (auto finished = project.finish(std::move(*journal)); !finished)
            return fail(project_problem::unfinished_journal(name, finished.error().message));
    }
    if (sweep)
        project.sweep_nightly();
    if (*has_index)
        TRY(project.read_index());
    else
        TRY(project.persist());
    if (!project.m_index_deferred) {
        TRY(project.finish_capture_removals());
        TRY(project.finish_deliverable_removals());
    }
    return std::optional<Project>(std::move(project));
}

Result<void> Project::read_deferred_index(IndexText text_use)
{
    if (!m_index_deferred)
        return {};
    m_index_deferred = false;
    m_use = IndexUse::Take;
    m_index_token.clear();
    auto read = [&]() -> Result<void> {
        TRY(read_index(text_use));
        TRY(finish_capture_removals());
        return finish_deliverable_removals();
    }();
    if (!read)
        return fail(project_problem::failed_open(m_name, read.error().message));
    return {};
}

Result<void> Project::check_index_head()
{
    auto file = m_nightly.file(index_name);
    if (!file)
        return fail(project_problem::unreadable(m_name, NightlyFile::Index, file.error().message));
    auto head = file->read(index_head_bytes);
    if (!head)
        return fail(project_problem::unreadable(m_name, NightlyFile::Index, head.error().message));
    auto salvaged = salvage_index(*head);
    if (salvaged.other_version())
        return fail(project_problem::other_version(m_name, NightlyFile::Index, *salvaged.version));
    return {};
}

void Project::sweep_nightly()
{
    // Opens run under the library lock, so nothing is staging now; a journal that could not be
    // replayed stopped the open above, so every staged entry left belongs to no journal: it is what
    // a process killed while staging a batch left behind. A staged folder is empty until it is
    // moved into place. Such entries are only clutter, so one that cannot be removed does not stop
    // the open.
    auto entries = m_nightly.names();
    if (!entries)
        return;
    bool removed = false;
    for (const auto& entry : *entries) {
        // The names of kept copies hold the UTC time they were set aside: the latest sorts last.
        if (entry.kind == files::EntryKind::File && files::damaged_name_of(entry.name, "index")
            && (!m_kept_index || *m_kept_index < entry.name))
            m_kept_index = entry.name;
        // Every whole-file write here (journal, index, inventory revisions) runs under the library lock too, so
        // a temporary of one is what a killed write left.
        if (entry.kind == files::EntryKind::File && files::atomic_temporary_name(entry.name)) {
            removed |= m_nightly.remove(entry.name).has_value();
            continue;
        }
        if (!valid_staged_name(entry.name))
            continue;
        bool folder = entry.kind == files::EntryKind::Folder;
        removed |= (folder ? m_nightly.remove_empty_dir(entry.name) : m_nightly.remove(entry.name)).has_value();
    }
    if (removed)
        ampora::discard(m_nightly.sync());
}

Result<void> Project::read_index(IndexText text_use)
{
    auto file = m_nightly.file(index_name);
    if (!file)
        return fail(project_problem::unreadable(m_name, NightlyFile::Index, file.error().message));
    std::string token = files::token(file->status());
    std::optional<Index> index = m_cache ? m_cache->find(m_name, token, m_use) : std::nullopt;
    if (!index && m_use == IndexUse::Defer) {
        m_index_deferred = true;
        m_index_token = std::move(token);
        return {};
    }
    const bool read_now = !index;
    // Read while another large text is held, the index's own text is not held whole beside it. A
    // text that read refuses is read again whole, which names what is wrong with it.
    if (!index && (text_use == IndexText::InPieces || (m_cache && m_cache->deferred(m_name)))) {
        IndexInPieces pieces;
        auto read = file->read_pieces(metadata_limit, [&](std::string_view piece) { pieces.feed(piece); });
        if (read && *read <= metadata_limit)
            index = std::move(pieces).finish();
        if (!index) {
            file = m_nightly.file(index_name);
            if (!file)
                return fail(project_problem::unreadable(m_name, NightlyFile::Index, file.error().message));
            token = files::token(file->status());
        }
    }
    if (!index) {
        size_t text_size = 0;
        {
            auto text = file->whole(index_name, metadata_limit);
            if (!text)
                return fail(project_problem::unreadable(m_name, NightlyFile::Index, text.error().message));
            auto parsed = parse_index(*text);
            if (!parsed) {
                // A file of another version is a newer program's, not damage: it is left as it is.
                auto salvaged = salvage_index(*text);
                if (salvaged.other_version())
                    return fail(project_problem::other_version(m_name, NightlyFile::Index, *salvaged.version));
                return set_aside_damaged_index(parsed.error().message, std::move(salvaged));
            }
            index = std::move(*parsed);
            text_size = text->size();
        }
        // The text was read only to be decoded: its pages go back rather than stay in the heap, where
        // one read would keep them resident for as long as the program runs.
        if (text_size >= large_index_text)
            ampora::runtime::return_freed_memory();
    }
    if (read_now && index->version == 1 && m_cache && m_use == IndexUse::Copy)
        m_cache->keep(m_name, token, *index);
    if (index->version != 1)
        return fail(project_problem::other_version(m_name, NightlyFile::Index, index->version));
    m_index = std::move(*index);
    m_index_token = std::move(token);
    return {};
}

Result<void> Project::set_aside_damaged_index(const std::string& problem, SalvagedIndex salvaged)
{
    // The damaged file stays whole beside the new index, under a name that says what it is. The
    // items themselves are files, so the project is read again from them, taking back the project's
    // id and colour and every entry the damaged text still gives whole: the walk matches each to
    // its file by identity or path, as it does any stored entry. A capture file without one gets
    // back the id its path names.
    std::string kept = files::damaged_name("index");
    std::string named = project_problem::named(m_name, NightlyFile::Index);
    auto moved = m_nightly.publish(index_name, m_nightly, kept, files::Replace::No);
    if (!moved)
        return fail("The project index " + named + " is damaged (" + problem
            + ") and could not be set aside: " + moved.error().message);
    TRY(m_nightly.sync());
    m_index = Index::fresh(known_color(salvaged.color) ? salvaged.color : "blue");
    if (!salvaged.id.empty())
        m_index.id = std::move(salvaged.id);
    const size_t taken_back = salvaged.entries.size();
    m_index.entries = std::move(salvaged.entries);
    m_index.capture_removals = std::move(salvaged.capture_removals);
    m_index.deliverable_removals = std::move(salvaged.deliverable_removals);
    TRY(persist());
    m_kept_index = kept;
    m_index_notice = "The project index " + named + " was damaged (" + problem + "). It is kept as " + kept
        + " beside it, and the project was read again from its files, taking back what the kept copy still held whole ("
        + std::to_string(taken_back) + (taken_back == 1 ? " entry" : " entries") + "). " + kept_copy_advice;
    return {};
}

void Project::return_index() &&
{
    if (m_cache && m_index_deferred)
        m_cache->note_deferred(m_name);
    else if (m_cache && !m_index_token.empty())
        m_cache->keep(m_name, std::move(m_index_token), std::move(m_index));
    m_cache = nullptr;
}

Project::Project(Project&& other) noexcept
    : m_name(std::move(other.m_name))
    , m_index(std::move(other.m_index))
    , m_folder(std::move(other.m_folder))
    , m_nightly(std::move(other.m_nightly))
    , m_cache(std::exchange(other.m_cache, nullptr))
    , m_use(std::exchange(other.m_use, IndexUse::Copy))
    , m_index_deferred(std::exchange(other.m_index_deferred, false))
    , m_index_token(std::move(other.m_index_token))
    , m_index_notice(std::move(other.m_index_notice))
    , m_kept_index(std::move(other.m_kept_index))
{
}

Project& Project::operator=(Project&& other) noexcept
{
    if (this == &other)
        return *this;
    if (m_use == IndexUse::Lend)
        std::move(*this).return_index();
    m_name = std::move(other.m_name);
    m_index = std::move(other.m_index);
    m_folder = std::move(other.m_folder);
    m_nightly = std::move(other.m_nightly);
    m_cache = std::exchange(other.m_cache, nullptr);
    m_use = std::exchange(other.m_use, IndexUse::Copy);
    m_index_deferred = std::exchange(other.m_index_deferred, false);
    m_index_token = std::move(other.m_index_token);
    m_index_notice = std::move(other.m_index_notice);
    m_kept_index = std::move(other.m_kept_index);
    return *this;
}

Project::~Project()
{
    if (m_use == IndexUse::Lend)
        std::move(*this).return_index();
}

Result<Project::Staged> Project::stage(std::string_view path, std::string_view bytes, std::optional<std::string> before)
{
    std::string staged = ".content-" + ampora::Uuid::v4().to_string();
    TRY(m_nightly.new_file(staged, bytes));
    auto file = TRY(m_nightly.file(staged));
    Staged result;
    result.revision = files::token(file.status());
    result.identity = files::identity(file.status());
    result.write = Write { false, std::string(path), staged, std::move(before), result.revision };
    return result;
}

Result<void> Project::commit(std::vector<Write> writes, Index index)
{
    Pending journal { std::move(writes), std::move(index) };
    auto index_file = TRY(write_journal(journal.writes, journal.index));
    return finish(std::move(journal), std::move(index_file));
}

Result<void> Project::commit(std::vector<Write> writes)
{
    auto committed = [&]() -> Result<void> {
        auto index_file = TRY(write_journal(writes, m_index));
        TRY(publish(writes));
        return close_journal(std::move(index_file));
    }();
    if (!committed)
        m_index_token.clear();
    return committed;
}

Result<files::AtomicWrite> Project::write_journal(const std::vector<Write>& writes, const Index& index)
{
    // The journal's text holds the whole index, as the index's own text written after it does: an
    // index of years of captures is over a hundred megabytes, so both files are written in the
    // same pass, a piece at a time, and neither text is ever held whole. The index's file is put in
    // place only once the journal's writes are.
    auto journal = TRY(files::AtomicWrite::begin(m_nightly, journal_name));
    auto index_file = TRY(files::AtomicWrite::begin(m_nightly, index_name));
    bool too_large_text = false;
    auto made = pending_pieces(
        writes, index, within_limit(journal, too_large_text), within_limit(index_file, too_large_text));
    if (!made && too_large_text) {
        for (const auto& write : writes) {
            if (write.directory)
                TRY(m_nightly.remove_empty_dir(write.staged));
            else
                TRY(m_nightly.remove(write.staged));
        }
    }
    TRY(made);
    TRY(journal.commit());
    return index_file;
}

Result<void> Project::finish(Pending journal, std::optional<files::AtomicWrite> index_file)
{
    TRY(publish(journal.writes));
    m_index = std::move(journal.index);
    return close_journal(std::move(index_file));
}

Result<void> Project::publish(const std::vector<Write>& writes)
{
    for (const auto& write : writes) {
        if (!valid_staged_name(write.staged))
            return fail("Invalid nightly journal");
    }
    TRY(check_writes(writes));
    for (const auto& write : writes)
        TRY(apply(writes, write));
    return {};
}

Result<void> Project::close_journal(std::optional<files::AtomicWrite> index_file)
{
    TRY(persist(std::move(index_file)));
    TRY(m_nightly.remove(journal_name));
    return m_nightly.sync();
}

Result<void> Project::check_writes(const std::vector<Write>& writes)
{
    std::vector<std::string> new_folders;
    for (const auto& write : writes) {
        if (!TRY(m_nightly.exists(write.staged)))
            continue;
        auto parent = m_folder.parent_if_present(write.path);
        if (!parent)
            return abandon(writes, parent.error());
        if (!*parent) {
            if (!inside_any(write.path, new_folders))
                return abandon(writes, { "The parent folder no longer exists.", ampora::ErrorKind::NotFound });
        } else if (write.before) {
            auto current = (*parent)->folder.file((*parent)->leaf);
            if (!current || files::token(current->status()) != *write.before)
                return abandon(writes, { "File changed", ampora::ErrorKind::Stale });
            if ((current->status().mode & 0222) == 0)
                return abandon(writes, { "File is read-only" });
        } else if (TRY((*parent)->folder.exists((*parent)->leaf))) {
            return abandon(writes, { "A file named " + (*parent)->leaf + " already exists" });
        }
        if (write.directory)
            new_folders.push_back(write.path);
    }
    return {};
}

Result<void> Project::apply(const std::vector<Write>& writes, const Write& write)
{
    // A staged entry that is gone was moved into place by an earlier run.
    if (!TRY(m_nightly.exists(write.staged)))
        return {};
    auto resolved = m_folder.parent_if_present(write.path);
    if (!resolved)
        return abandon(writes, resolved.error());
    if (!*resolved)
        return abandon(writes, { "The parent folder no longer exists.", ampora::ErrorKind::NotFound });
    files::Parent& parent = **resolved;
    if (write.before) {
        auto current = parent.folder.file(parent.leaf);
        if (!current || files::token(current->status()) != *write.before)
            return abandon(writes, { "File changed", ampora::ErrorKind::Stale });
        if ((current->status().mode & 0222) == 0)
            return abandon(writes, { "File is read-only" });
        auto staged = TRY(m_nightly.file(write.staged));
        TRY(staged.set_permissions(current->status().mode & 0777));
    }
    auto published = m_nightly.publish(
        write.staged, parent.folder, parent.leaf, write.before ? files::Replace::Yes : files::Replace::No);
    if (!published) {
        if (!write.before && TRY(parent.folder.exists(parent.leaf)))
            return abandon(writes, { "A file named " + parent.leaf + " already exists" });
        return published;
    }
    return parent.folder.sync();
}

Result<void> Project::abandon(const std::vector<Write>& writes, ampora::Error error)
{
    TRY(rollback(writes));
    return fail(std::move(error));
}

Result<void> Project::rollback(const std::vector<Write>& writes)
{
    for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
        const Write& write = *it;
        if (TRY(m_nightly.exists(write.staged))) {
            if (write.directory)
                TRY(m_nightly.remove_empty_dir(write.staged));
            else
                TRY(m_nightly.remove(write.staged));
            continue;
        }
        // A replaced file cannot be given back; only what this journal created is removed again.
        if (write.before)
            continue;
        auto resolved = m_folder.parent_if_present(write.path);
        if (!resolved || !*resolved)
            continue;
        files::Parent& parent = **resolved;
        bool ours = false;
        if (write.directory) {
            auto folder = parent.folder.sub_if_present(parent.leaf);
            if (!folder || !*folder)
                continue;
            ours = files::identity(TRY((*folder)->status())) == write.revision;
        } else {
            auto file = parent.folder.file(parent.leaf);
            if (!file)
                continue;
            ours = files::token(file->status()) == write.revision;
        }
        if (!ours)
            continue;
        if (write.directory)
            TRY(parent.folder.remove_empty_dir(parent.leaf));
        else
            TRY(parent.folder.remove(parent.leaf));
        TRY(parent.folder.sync());
    }
    if (TRY(m_nightly.exists(journal_name)))
        TRY(m_nightly.remove(journal_name));
    return m_nightly.sync();
}

Result<void> Project::persist(std::optional<files::AtomicWrite> index_file)
{
    m_index_token.clear();
    if (index_file)
        TRY(index_file->commit());
    else
        TRY(write_index(m_nightly, m_index));
    index_file.reset();
    // The next open finds the index just written without reading it again.
    if (m_cache) {
        auto file = m_nightly.file(index_name);
        if (file) {
            m_index_token = files::token(file->status());
            if (m_use == IndexUse::Copy)
                m_cache->keep(m_name, m_index_token, m_index);
        }
    }
    return {};
}

Result<void> Project::write_index(const files::Dir& nightly, const Index& index)
{
    // Written a piece at a time, as the journal is: the text of an index of years of captures is
    // never held beside the index.
    auto file = TRY(files::AtomicWrite::begin(nightly, index_name));
    bool too_large_text = false;
    TRY(index_pieces(index, within_limit(file, too_large_text)));
    return file.commit();
}

Result<files::Parent> Project::locate(std::string_view item_id) const
{
    auto entry = m_index.entries.find(std::string(item_id));
    if (entry == m_index.entries.end())
        return fail("Unknown file", ampora::ErrorKind::NotFound);
    return m_folder.parent_of(entry->second.path);
}

Result<void> Project::finish_capture_removals()
{
    auto& removals = m_index.capture_removals;
    if (removals.empty())
        return {};
    files::Dir sources = TRY(m_folder.sub("Sources"));
    if (!TRY(sources.exists("Captures"))) {
        removals.clear();
        return persist();
    }
    files::Dir captures = TRY(sources.sub("Captures"));
    size_t before = removals.size();
    std::erase_if(
        removals, [&](const capture_deletion::Removal& removal) { return removal.finish(captures).has_value(); });
    if (removals.size() < before)
        return persist();
    return {};
}

Result<void> Project::finish_deliverable_removals()
{
    auto& removals = m_index.deliverable_removals;
    size_t before = removals.size();
    std::erase_if(
        removals, [&](const deliverable_deletion::Removal& removal) { return removal.finish(m_folder).has_value(); });
    if (removals.size() < before)
        return persist();
    return {};
}

}
