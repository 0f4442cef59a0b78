// Listing, finding and creating the projects of the library root.
#include "library/store/library.h"

#include "library/store/abandoned_temporaries.h"
#include "library/store/index_salvage.h"
#include "platform/crypto/xxh64.h"

#include <algorithm>
#include <cstdio>

namespace quillon_lib::library::store {

using ampora::fail;

Library::Library(std::filesystem::path root)
    : m_root(std::move(root))
{
}

std::string Library::listing_tag(std::string_view text) const
{
    if (!m_listing_tag || m_listing_tag->written != m_texts_written || m_listing_tag->text != text.data()) {
        char tag[48];
        std::snprintf(
            tag, sizeof tag, "%016llx-%zu", static_cast<unsigned long long>(ampora::crypto::xxh64(text)), text.size());
        m_listing_tag = ListingTag { m_texts_written, text.data(), tag };
    }
    return m_listing_tag->tag;
}

namespace {

// The id an unavailable project's index still names at its top, if any.
std::string readable_id(const files::Dir& root, std::string_view name)
{
    auto head = [&]() -> Result<std::string> {
        files::Dir folder = TRY(root.sub(name));
        files::Dir pellam = TRY(folder.sub(".pellam"));
        files::Dir nightly = TRY(pellam.sub("nightly"));
        files::File index = TRY(nightly.file("index.json"));
        return index.read(index_head_bytes);
    }();
    return head ? salvage_index(*head).id : std::string();
}

}

Result<std::vector<Project>> Library::projects(IndexUse use) const
{
    std::vector<Project> projects;
    m_unavailable.clear();
    m_other_folders = false;
    auto root = TRY(files::Dir::root(m_root, files::Create::No));
    if (!root)
        return projects;
    std::vector<std::string> folders;
    for (const auto& entry : TRY(root->names())) {
        if (entry.kind != files::EntryKind::Folder || !files::visible_name(entry.name))
            continue;
        // One project's files, whatever is wrong with them, keep only that project from the listing.
        auto project = open_project(*root, entry.name, use);
        if (!project) {
            m_unavailable.push_back({ entry.name, readable_id(*root, entry.name), project.error().message });
            continue;
        }
        if (*project) {
            folders.push_back(entry.name);
            projects.push_back(std::move(**project));
        } else {
            m_other_folders = true;
        }
    }
    m_index_cache.retain(folders);
    return projects;
}

void Library::set_unavailable(Project& project, const ampora::Error& error) const
{
    m_unavailable.push_back(
        { project.name(), project.index().id, project_problem::unreadable_folder(project.name(), error.message) });
    std::move(project).return_index();
}

Result<std::optional<Project>> Library::open_project(const files::Dir& root, std::string_view name, IndexUse use) const
{
    auto project = TRY(Project::open(root, name, &m_index_cache, use));
    if (project)
        note_index_notice(*project);
    return project;
}

Result<void> Library::read_deferred_index(Project& project, Project::IndexText text_use) const
{
    TRY(project.read_deferred_index(text_use));
    note_index_notice(project);
    return {};
}

void Library::note_index_notice(const Project& project) const
{
    const std::string& folder = project.name();
    if (project.index_notice()) {
        m_index_notices.insert_or_assign(folder, KeptIndexNotice { *project.kept_index(), *project.index_notice() });
    } else if (project.kept_index() && !m_index_notices.contains(folder)) {
        // Set aside by an earlier run: what it found is in the kept copy, which the notice names again.
        const std::string& kept = *project.kept_index();
        m_index_notices.emplace(folder,
            KeptIndexNotice { kept,
                "The project index " + project_problem::named(folder, NightlyFile::Index)
                    + " was found damaged. It is kept as " + kept
                    + " beside it, and the project was read again from its files, taking back what the kept copy still "
                      "held whole. "
                    + kept_copy_advice });
    }
}

bool Library::kept_copy_removed(const Project& project) const
{
    auto notice = m_index_notices.find(project.name());
    if (notice == m_index_notices.end())
        return false;
    auto there = project.nightly().exists(notice->second.kept);
    if (there && *there)
        return false;
    m_index_notices.erase(notice);
    return true;
}

void Library::note_index_issue(const Project& project, Snapshot& snapshot) const
{
    if (kept_copy_removed(project))
        return;
    auto notice = m_index_notices.find(project.name());
    if (notice != m_index_notices.end())
        snapshot.issues.insert_or_assign(project.index().id, notice->second.sentence);
}

void Library::note_unavailable(Snapshot& snapshot) const
{
    for (const auto& unavailable : m_unavailable)
        snapshot.issues.insert_or_assign(unavailable_key(unavailable.folder), unavailable.sentence);
}

ampora::Error Library::not_found(std::string_view what, std::string_view project_id) const
{
    std::string sentence(what);
    for (const auto& unavailable : m_unavailable) {
        if (unavailable.id == project_id)
            return { unavailable.sentence };
        // A project whose index names no id may be the one asked for.
        if (unavailable.id.empty())
            sentence += ". " + unavailable.sentence;
    }
    return { sentence, ampora::ErrorKind::NotFound };
}

Result<Project> Library::project(std::string_view id) const
{
    // Lent indexes: the projects not wanted hand theirs back as they go, none is copied.
    for (auto& project : TRY(projects(IndexUse::Lend))) {
        if (project.index().id == id)
            return std::move(project);
    }
    return std::unexpected(not_found("Unknown project", id));
}

Result<std::filesystem::path> Library::project_path(std::string_view id) const
{
    // Only the folder name is wanted: every index goes back to the cache uncopied.
    std::optional<std::string> name;
    for (auto& project : TRY(projects(IndexUse::Take))) {
        if (!name && project.index().id == id)
            name = project.name();
        std::move(project).return_index();
    }
    if (!name)
        return std::unexpected(not_found("Unknown project", id));
    return m_root / *name;
}

Result<Project> Library::owning(std::string_view item_id)
{
    // The project whose cached index holds the id is opened alone: reading one item then touches
    // no other project and copies no index, however large the library. Its index, read again if it
    // changed since, must still hold the id. Should it not open, the whole search below says why.
    const std::string id(item_id);
    if (auto folder = m_index_cache.holder(id)) {
        if (auto root = TRY(files::Dir::root(m_root, files::Create::No))) {
            auto project = open_project(*root, *folder, IndexUse::Lend);
            if (project && *project && (*project)->index().entries.contains(id))
                return std::move(**project);
        }
    }
    // Lent indexes: the others hand theirs back as they go.
    auto find = [&]() -> Result<std::optional<Project>> {
        for (auto& project : TRY(projects(IndexUse::Lend))) {
            if (project.index().entries.contains(std::string(item_id)))
                return std::optional<Project>(std::move(project));
        }
        return std::optional<Project>();
    };
    if (auto found = TRY(find()))
        return std::move(*found);
    // A file added or moved since the indexes were last brought up to date gets its entry here.
    TRY(snapshot());
    if (auto found = TRY(find()))
        return std::move(*found);
    if (m_unavailable.empty())
        return fail("File no longer belongs to this library");
    std::string sentence = "File no longer belongs to this library, or belongs to a project that cannot be opened now.";
    for (const auto& unavailable : m_unavailable)
        sentence += " " + unavailable.sentence;
    return fail(sentence);
}

Result<void> Library::save_workflow(std::string_view project_id, std::string_view skill, workflows::WorkflowPart part,
    std::string_view expected, std::string_view text)
{
    Project project = TRY(this->project(project_id));
    auto pellam = TRY(project.folder().sub_if_present(".pellam"));
    if (!pellam)
        return fail("Folder .pellam no longer exists.", ampora::ErrorKind::NotFound);
    return workflows::save_part(*pellam, skill, part, expected, text);
}

Result<Snapshot> Library::create(std::string_view name, std::string_view color)
{
    TRY(files::safe_name(name));
    if (name.starts_with('.'))
        return fail("A visible file or folder name is required");
    if (std::find(std::begin(project_colors), std::end(project_colors), color) == std::end(project_colors))
        return fail("Unsupported project color");
    auto root = TRY(files::Dir::root(m_root, files::Create::Yes));
    if (!root)
        return fail("Library folder does not exist");
    if (TRY(root->exists(name))) {
        // The folder may be a project that cannot be opened now: its own sentence says more.
        for (const auto& unavailable : m_unavailable) {
            if (unavailable.folder == name)
                return fail("A project with that name already exists. " + unavailable.sentence);
        }
        return fail("A project with that name already exists");
    }

    // The project is built under a hidden name that no listing shows, and appears whole at the
    // exclusive rename; a failure leaves only the hidden folder behind.
    std::string temporary = ".new-project-" + ampora::Uuid::v4().to_string();
    TRY(root->mkdir(temporary));
    auto built = [&]() -> Result<void> {
        files::Dir folder = TRY(root->sub(temporary));
        for (const char* top : { "Sources", "Sessions", "Deliverables" })
            TRY(folder.mkdir(top));
        files::Dir pellam = TRY(folder.ensure(".pellam"));
        files::Dir nightly = TRY(pellam.ensure("nightly"));
        TRY(workflows::seed(pellam));
        TRY(Project::write_index(nightly, Index::fresh(color)));
        return root->publish(temporary, *root, name, files::Replace::No);
    }();
    // What a failed create made goes at once: on a disk out of room or inodes it would stand in
    // the way of the next write until the next start swept it.
    if (!built) {
        remove_unpublished_project(*root, temporary);
        return std::unexpected(built.error());
    }
    TRY(root->sync());
    return snapshot();
}

}
