// One open project: its folder, its ".pellam/nightly" folder and its index, with the write
// journal that makes a change of several files all-or-nothing across crashes.
#pragma once

#include "library/files/atomic_write.h"
#include "library/files/dir.h"
#include "library/store/index.h"
#include "library/store/original.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillon_lib::library::store {

inline constexpr const char* project_colors[] = { "blue", "green", "amber", "rose", "violet", "cyan" };

// What the notice about a damaged index's kept copy asks of the person; the notice stands until then.
inline constexpr const char* kept_copy_advice
    = "Remove the kept copy once nothing more is wanted from it, and this notice goes.";

struct SalvagedIndex;

// Indexes already read, by project folder, reused while "index.json" keeps the same revision
// token: every snapshot opens every project, and reading an unchanged index again would be most of
// the cost of a snapshot of an unchanged library.
// Whether an open copies the cached index, takes it to hand it back once done with it, or lends it:
// taken, and handed back by the project itself when it goes, as last read or written; or, unless
// the cache holds it, leaves it unread, its revision token alone known, until read_deferred_index:
// a listing that stands as it was kept needs no entry of it.
enum class IndexUse { Copy, Take, Lend, Defer };

class IndexCache {
public:
    [[nodiscard]] std::optional<Index> find(const std::string& folder, const std::string& token, IndexUse use);
    void keep(const std::string& folder, std::string token, Index index);
    // Forgets every folder not in the list.
    void retain(const std::vector<std::string>& folders);
    // The folder whose cached index holds the item id, as last read; none when no cached index does.
    [[nodiscard]] std::optional<std::string> holder(const std::string& item_id) const;
    // The identities more than one entry of `index` has, sorted: worked out once for each revision
    // token of the folder's index (every time when the token is empty), as it takes a pass over
    // every entry and is almost always empty.
    [[nodiscard]] const std::vector<std::string>& shared_identities(
        const std::string& folder, const std::string& token, const Index& index);
    // True the first time it is asked about a project folder identity, false from then on.
    [[nodiscard]] bool first_sweep(const std::string& folder_identity);
    // A folder whose index a listing left unread, until its index is kept: that listing's text,
    // which stands for it, is held beside the next read, so the index's text is not held whole.
    void note_deferred(const std::string& folder) { m_deferred.insert(folder); }
    [[nodiscard]] bool deferred(const std::string& folder) const { return m_deferred.contains(folder); }

private:
    std::unordered_map<std::string, std::pair<std::string, Index>> m_indexes;
    std::unordered_map<std::string, std::pair<std::string, std::vector<std::string>>> m_shared_identities;
    std::unordered_set<std::string> m_swept;
    std::unordered_set<std::string> m_deferred;
};

class Project {
public:
    // The project in folder `name` of the library root, after finishing any unfinished journal and
    // removals; absent when the folder does not have a project's layout. A failure is a sentence
    // naming the project's file or folder at fault (project_problem.h); nothing of a file of
    // another version is replayed, swept, set aside or written.
    [[nodiscard]] static Result<std::optional<Project>> open(
        const files::Dir& root, std::string_view name, IndexCache* cache = nullptr, IndexUse use = IndexUse::Copy);

    Project(Project&& other) noexcept;
    Project& operator=(Project&& other) noexcept;
    ~Project();

    const std::string& name() const { return m_name; }
    // Not to be asked of a project whose index is deferred.
    const Index& index() const { return m_index; }
    Index& index() { return m_index; }
    // Opened with IndexUse::Defer and its index not read yet.
    bool index_deferred() const { return m_index_deferred; }
    // How an index's text is read: whole, or a few entries at a time, never held whole, for a read
    // that comes while another large text is held.
    enum class IndexText { Whole, InPieces };
    // Reads a deferred index and finishes the removals it holds, as the open would have; the
    // project's sentence on failure, as the open's.
    [[nodiscard]] Result<void> read_deferred_index(IndexText text_use);
    const files::Dir& folder() const { return m_folder; }
    const files::Dir& nightly() const { return m_nightly; }
    // The revision token of "index.json" as last read or written; empty when the index in memory
    // may differ from the file.
    const std::string& index_token() const { return m_index_token; }
    // Set when this open found "index.json" damaged and set it aside: what happened, for the person.
    const std::optional<std::string>& index_notice() const { return m_index_notice; }
    // The name of the newest kept copy of a damaged index beside "index.json", when this open looked
    // (the first of the process, or the one that set it aside).
    const std::optional<std::string>& kept_index() const { return m_kept_index; }
    // Moves the index, as last read or written, back into the cache; the project is done with.
    void return_index() &&;

    struct Staged {
        Write write;
        std::string identity;
        std::string revision;
    };
    // Writes new content under a fresh ".content-<uuid>" name in the nightly folder.
    [[nodiscard]] Result<Staged> stage(
        std::string_view path, std::string_view bytes, std::optional<std::string> before);
    // Writes the journal, then moves every staged entry into place and writes the new index.
    [[nodiscard]] Result<void> commit(std::vector<Write> writes, Index index);
    // The same for the index as it is in memory, changed in place by the caller: an index of years
    // of captures is never held twice. After a failure the index in memory may differ from the file,
    // which the next open reads again.
    [[nodiscard]] Result<void> commit(std::vector<Write> writes);
    // Applies a journal; writes already applied are skipped, so it can run again after a crash.
    // `index_file`, when given, is the journal's index written already, to be put in place.
    [[nodiscard]] Result<void> finish(Pending journal, std::optional<files::AtomicWrite> index_file = std::nullopt);
    // Undoes what can be undone of a journal, last write first, and removes the journal.
    [[nodiscard]] Result<void> rollback(const std::vector<Write>& writes);
    // Writes "index.json": puts `index_file` in place when given, the index's text written already,
    // else writes the index.
    [[nodiscard]] Result<void> persist(std::optional<files::AtomicWrite> index_file = std::nullopt);
    // Writes an index into a nightly folder, for a project that is not open yet.
    [[nodiscard]] static Result<void> write_index(const files::Dir& nightly, const Index& index);
    // The folder holding an item's file, and its name; the file itself is not opened.
    [[nodiscard]] Result<files::Parent> locate(std::string_view item_id) const;

    // The verified PDF source of the item; absent when the file on disk is no longer the indexed one.
    [[nodiscard]] static Result<std::optional<PdfSource>> pdf_source(Project project, std::string_view item_id);

    [[nodiscard]] Result<void> finish_capture_removals();
    [[nodiscard]] Result<void> finish_deliverable_removals();

private:
    Project(std::string name, Index index, files::Dir folder, files::Dir nightly, IndexCache* cache)
        : m_name(std::move(name))
        , m_index(std::move(index))
        , m_folder(std::move(folder))
        , m_nightly(std::move(nightly))
        , m_cache(cache)
    {
    }

    [[nodiscard]] static Result<std::optional<Project>> open_files(
        const files::Dir& root, std::string_view name, IndexCache* cache, IndexUse use);
    [[nodiscard]] Result<void> read_index(IndexText text_use = IndexText::Whole);
    // Refuses an index whose first bytes say it is of another version.
    [[nodiscard]] Result<void> check_index_head();
    // Renames a damaged "index.json" aside and starts a new index from what it still held whole.
    [[nodiscard]] Result<void> set_aside_damaged_index(const std::string& problem, SalvagedIndex salvaged);
    // Removes the staged ".content-*" entries no pending journal names, as far as it can, and notes
    // the newest kept copy of a damaged index.
    void sweep_nightly();

    // Every write is checked before the first one is moved, so a stale write never leaves the
    // ones before it applied.
    [[nodiscard]] Result<void> check_writes(const std::vector<Write>& writes);
    // Writes the journal of `writes` and `index`; a journal too large removes the staged entries.
    // Gives the index's own file, written beside it and not yet in place, for close_journal.
    [[nodiscard]] Result<files::AtomicWrite> write_journal(const std::vector<Write>& writes, const Index& index);
    // Checks every write of a journal, then moves each into place.
    [[nodiscard]] Result<void> publish(const std::vector<Write>& writes);
    // Writes the index and removes the journal, whose writes are all in place.
    [[nodiscard]] Result<void> close_journal(std::optional<files::AtomicWrite> index_file = std::nullopt);
    [[nodiscard]] Result<void> apply(const std::vector<Write>& writes, const Write& write);
    // Fails with `error` after rolling back, or with the rollback's own error.
    [[nodiscard]] Result<void> abandon(const std::vector<Write>& writes, ampora::Error error);

    std::string m_name;
    Index m_index;
    files::Dir m_folder;
    files::Dir m_nightly;
    IndexCache* m_cache = nullptr;
    IndexUse m_use = IndexUse::Copy;
    bool m_index_deferred = false;
    // The revision token of "index.json" when the index was last read or written; empty when the
    // index in memory may differ from the file.
    std::string m_index_token;
    std::optional<std::string> m_index_notice;
    std::optional<std::string> m_kept_index;
};

}
