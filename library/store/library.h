// The open library: its root folder, the projects in it and the caches that live as long as the
// process. Every operation runs inside the library access wrapper, which holds both locks.
#pragma once

#include "library/store/item_text_cache.h"
#include "library/store/kept_listing.h"
#include "library/store/listing.h"
#include "library/store/original.h"
#include "library/store/project.h"
#include "library/store/project_problem.h"
#include "library/store/row.h"
#include "library/store/snapshot.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon_lib::library::store {

class Library {
public:
    explicit Library(std::filesystem::path root);

    const std::filesystem::path& root() const { return m_root; }
    // Item id to the last text read for it.
    ItemTextCache& text_cache() { return m_text_cache; }
    // The project folder the PDF lookups used last.
    std::optional<std::string>& pdf_project() { return m_pdf_project; }

    // Every project of the root, sorted by folder name; none when the root folder is missing.
    [[nodiscard]] Result<std::vector<Project>> projects(IndexUse use = IndexUse::Copy) const;
    [[nodiscard]] Result<Project> project(std::string_view id) const;
    [[nodiscard]] Result<std::filesystem::path> project_path(std::string_view id) const;
    // The project whose index holds the item id, looking once more after a snapshot refreshed
    // every index.
    [[nodiscard]] Result<Project> owning(std::string_view item_id);
    // A new project folder, published under its name only once it is complete.
    [[nodiscard]] Result<Snapshot> create(std::string_view name, std::string_view color);

    // Creates every record of the batch in one project, or none of them; `before` is the snapshot
    // taken under the same lock, whose paths make new ids unique across the library.
    [[nodiscard]] Result<Snapshot> store_scanned_rows(const std::vector<Row>& rows, const Snapshot& before);
    // The same without the snapshot after: `before` need only hold the batch's ids wherever the
    // library has them.
    [[nodiscard]] Result<void> store_rows(const std::vector<Row>& rows, const Snapshot& before);
    // Applies every property of `change` to one item, or none of them.
    [[nodiscard]] Result<Snapshot> patch(
        std::string_view item_id, const Value& change, const std::optional<std::string>& expected_body);
    // One text of one of a project's workflows, when it is still the text the caller last read.
    [[nodiscard]] Result<void> save_workflow(std::string_view project_id, std::string_view skill,
        workflows::WorkflowPart part, std::string_view expected, std::string_view text);

    [[nodiscard]] Result<Snapshot> snapshot();
    // The items whose ids start with one of `prefixes` and are picked, read from the project
    // indexes without walking any folder,
    // each checked against its file: every project, and of each picked item its id, kind,
    // project, path, revision and edit, nothing more. None when the indexes may not say what a
    // walk would find (a picked file moved, replaced or gone, removals under way), so that the
    // caller takes a whole snapshot instead.
    [[nodiscard]] Result<std::optional<Snapshot>> indexed_snapshot(
        const std::vector<std::string>& prefixes, const std::function<bool(std::string_view)>& picked);
    // The id of the project a walk would list the item in, from the indexes and the item's own
    // file alone, also when that file's identity is new, as after a byte copy or a restore: a file
    // whose identity no entry of its project holds takes no other entry, so the entry at its path
    // goes to it or to the file that kept the entry's identity, in the same project either way.
    // None when only a walk can say (no index or two hold the id, the file is gone or away, the
    // identity is another entry's, removals are under way).
    [[nodiscard]] Result<std::optional<std::string>> indexed_project_of(std::string_view item_id);
    // The snapshot's JSON text, shared with the listing that keeps it: the last text again while
    // the folders, indexes and workflows it came from are as they were, else the last text's
    // pieces with those of the changed projects written anew.
    [[nodiscard]] Result<std::shared_ptr<const std::string>> snapshot_text();
    // Keeps each listing snapshot_text writes in this cache folder too, and starts the first listing
    // of the run from the one kept there.
    void keep_listing_in(const std::filesystem::path& cache_folder);
    // Returns once the listing handed to the cache folder last is written or given up.
    void wait_for_kept_listing();
    // Asks the next listing to sweep the temporaries that writes killed in an earlier run left in the
    // capture folders its walk reads; still pending after it when it could not walk every project.
    void sweep_captures_while_listing() { m_capture_sweep_pending = true; }
    [[nodiscard]] bool capture_sweep_pending() const { return m_capture_sweep_pending; }
    void capture_sweep_done() { m_capture_sweep_pending = false; }
    // Names `text`, the text snapshot_text gave last, by its bytes: the same listing has the same tag
    // in every run, so a page that kept it from an earlier run is told it still stands, and any other
    // text has another. A digest of the bytes and their length, worked out once per text written.
    std::string listing_tag(std::string_view text) const;
    // Adds one project's items to a snapshot and writes its index back when an entry changed;
    // `library` is every open project, whose entries keep the ids they hold. With `written`, the
    // snapshot of that one project keeps no items, openable ids, paths or revisions: they are
    // written there as the listing's pieces instead, without a copy of each item kept meanwhile.
    // The walk's files are described in place; with `written` the walk is otherwise left as it was
    // found, so a listing can keep it to compare the next walk with, and without, its files' paths
    // and revisions are moved into the snapshot.
    [[nodiscard]] Result<void> enumerate(Project& project, Snapshot& snapshot);
    [[nodiscard]] Result<void> enumerate(Project& project, ProjectScan& scan, Snapshot& snapshot,
        std::span<const Project> library = {}, ProjectText* written = nullptr);

    // A stored chat session with its id set to the item id.
    [[nodiscard]] Result<Value> session(std::string_view item_id);
    // The file's bytes (up to 256 MiB), its name and media type; the identity is not compared.
    [[nodiscard]] Result<Original> original(std::string_view item_id);
    // The item's file opened after its identity matched the index.
    [[nodiscard]] Result<original_action::LocalOriginal> local_original(std::string_view item_id);
    // A PDF under Sources, verified against its entry, trying the remembered project first.
    [[nodiscard]] Result<PdfSource> pdf_source(std::string_view item_id);
    // Replaces a stored chat session when the stored document still equals `expected`.
    [[nodiscard]] Result<void> save_session(const Value& session, const std::optional<Value>& expected);

    // Deletes deliverables of one project, each only while it still has the revision the page
    // saw (item id to revision token); every check comes before the first change.
    [[nodiscard]] Result<Snapshot> delete_deliverables(
        std::string_view project_id, const std::map<std::string, std::string>& revisions);

    // Marks captures of the energy project deleted and removes the files they generated that
    // nothing else cites; `open_id` is the capture the page shows, `bundled_id` the built-in one,
    // neither of which may go. Every check comes before the first change.
    [[nodiscard]] Result<void> delete_captures(std::string_view project_id, const std::vector<std::string>& ids,
        std::string_view open_id, std::string_view bundled_id);
    // Sets or clears the archive mark of captures of the energy project; all ids or none.
    [[nodiscard]] Result<void> archive_captures(
        std::string_view project_id, const std::vector<std::string>& ids, bool archived);

private:
    // Every project's walk and workflows, checking on the way that no two projects share an id.
    // A project whose folders cannot be walked leaves `projects` for the unavailable ones.
    [[nodiscard]] Result<std::vector<ListingSource>> listing_sources(std::vector<Project>& projects) const;
    // A project whose damaged index was set aside says so under the project's id, for as long as
    // the kept copy lies beside its index.
    void note_index_issue(const Project& project, Snapshot& snapshot) const;
    // Forgets the notice of a project whose kept copy is gone; true when there was one to forget.
    [[nodiscard]] bool kept_copy_removed(const Project& project) const;
    // Each project the last listing of projects could not open says why, under its own key.
    void note_unavailable(Snapshot& snapshot) const;
    // A project that opened but whose folders cannot be walked joins the unavailable ones.
    void set_unavailable(Project& project, const ampora::Error& error) const;
    // "Unknown project" and its like, or the sentence of the unavailable project the id names.
    [[nodiscard]] ampora::Error not_found(std::string_view what, std::string_view project_id) const;
    // Opens one project of the root through the index cache, noting what a damaged index it set aside.
    [[nodiscard]] Result<std::optional<Project>> open_project(
        const files::Dir& root, std::string_view name, IndexUse use) const;
    // Reads the index a project opened with IndexUse::Defer left unread, noting the same.
    [[nodiscard]] Result<void> read_deferred_index(Project& project, Project::IndexText text_use) const;
    void note_index_notice(const Project& project) const;
    // The snapshot of the projects from their sources; takes each scan and records each project's
    // index revision once its changes are written back.
    [[nodiscard]] Result<Snapshot> build_snapshot(std::vector<Project>& projects, std::vector<ListingSource>& sources);

    std::filesystem::path m_root;
    ItemTextCache m_text_cache;
    std::optional<std::string> m_pdf_project;
    mutable IndexCache m_index_cache;
    struct KeptIndexNotice {
        std::string kept;
        std::string sentence;
    };
    // Project folder to the kept copy of its damaged index and what the person reads about it.
    mutable std::map<std::string, KeptIndexNotice> m_index_notices;
    // The projects the last listing of projects could not open, in folder order.
    mutable std::vector<UnavailableProject> m_unavailable;
    // Whether that listing found folders of the root that are no project.
    mutable bool m_other_folders = false;
    // How many items the last snapshot had, to size the next one's tables at once.
    size_t m_last_item_count = 0;
    // How many cached texts the snapshot under way has looked up; each id once.
    size_t m_texts_listed = 0;
    // The last text snapshot_text gave and what each project's part of it was made from.
    std::optional<Listing> m_listing;
    // Writes the listings into the cache folder, once one is named.
    std::unique_ptr<ListingKeeper> m_listing_keeper;
    // Whether this run's first listing looked for the one kept in the cache folder.
    bool m_kept_listing_read = false;
    // Bumped whenever snapshot_text writes a text, whether or not into the last one's room.
    uint64_t m_texts_written = 0;
    bool m_capture_sweep_pending = false;
    // The tag of the text of that count at that place, once asked for.
    struct ListingTag {
        uint64_t written = 0;
        const char* text = nullptr;
        std::string tag;
    };
    mutable std::optional<ListingTag> m_listing_tag;
};

}
