// Tests of opening projects and of the write journal, including every point a crash can leave.
#include "library/store/project.h"

#include "library/files/io_seam.h"
#include "tests/support/killed_copy.h"
#include "tests/support/opened_names.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using testing::OpenedNames;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Makes `.pellam` but not `.pellam/nightly`, so the first open has that folder still to create.
// Folders that already exist are left alone, and a test can call this again after removing the
// project.
void make_layout(const fs::path& folder)
{
    for (const char* sub : { "Sources", "Sessions", "Deliverables", ".pellam" })
        fs::create_directories(folder / sub);
}

// A directory iterator gives names in no fixed order, so they are sorted and a test can compare
// the whole list. The folder must exist: the iterator throws on a missing one, so call this after
// an open has made it.
std::vector<std::string> nightly_names(const fs::path& project)
{
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(project / ".pellam/nightly"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Counts contents staged for a change, which carry the `.content-` prefix. Temporaries of
// whole-file writes begin with `.write-` and are not counted here.
size_t staged_count(const fs::path& project)
{
    auto names = nightly_names(project);
    return std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.starts_with(".content-"); });
}

class ProjectTest : public ::testing::Test {
protected:
    fs::path project_path() const { return m_temp.path() / "Alpha"; }

    // Keeps the three outcomes apart: an error, a value holding nothing for a folder that is no
    // project, and an opened project. It passes no IndexCache, so the index comes from disk.
    Result<std::optional<Project>> open_project(std::string_view name = "Alpha")
    {
        auto root = files::Dir::root(m_temp.path(), files::Create::No);
        return Project::open(**root, name);
    }

    // Opening is a step with effects, not a mere look: it creates a missing index, finishes a
    // journal or recorded removals and removes stray temporaries. The tests call it where a
    // restart after a crash would come.
    Project open_alpha()
    {
        auto project = open_project();
        EXPECT_TRUE(project.has_value() && project->has_value()) << (project ? "" : project.error().message);
        return std::move(**project);
    }

    // The token stands for the file's status at this moment, so take it before the change it is to
    // be compared with. It opens the project to reach the file, which also runs everything an open
    // does.
    std::string token_of(const std::string& relative)
    {
        Project project = open_alpha();
        auto parent = project.folder().parent_of(relative);
        return files::token(parent->folder.file(parent->leaf)->status());
    }

    TempFolder m_temp;
};

TEST_F(ProjectTest, OpenRecognisesTheProjectLayout)
{
    make_layout(project_path());
    Project project = open_alpha();
    EXPECT_EQ(project.index().color, "blue");
    EXPECT_TRUE(project.index().id.starts_with("disk-project-"));
    // The open alone wrote the index; no commit or persist came before this.
    EXPECT_TRUE(fs::exists(project_path() / ".pellam/nightly/index.json"));
    // The second open reads the index the first one wrote.
    EXPECT_EQ(open_alpha().index().id, project.index().id);

    // Three folders that are no project: one lacks Deliverables, one has a `project.json` in
    // `.pellam`, one does not exist. Each must give a value holding nothing rather than an error.
    make_layout(m_temp.path() / "NoDeliverables");
    fs::remove(m_temp.path() / "NoDeliverables/Deliverables");
    make_layout(m_temp.path() / "Foreign");
    write_file(m_temp.path() / "Foreign/.pellam/project.json", "{}");
    for (const char* name : { "NoDeliverables", "Foreign", "Missing" }) {
        auto result = open_project(name);
        ASSERT_TRUE(result.has_value()) << name;
        EXPECT_FALSE(result->has_value()) << name;
    }
    // A folder turned away must be left as it was, without a nightly folder made in it.
    EXPECT_FALSE(fs::exists(m_temp.path() / "Foreign/.pellam/nightly"));
}

constexpr const char* killed_nightly_variable = "AMPORA_NIGHTLY_KILLED_FOLDER";
constexpr const char* killed_nightly_step_variable = "AMPORA_NIGHTLY_KILLED_STEP";

// Runs only inside the copy of the test binary that the next test starts: a whole-file write into the nightly
// folder (as an inventory review makes) dies there mid-write.
TEST(NightlyChild, KilledWhileWriting)
{
    const char* folder = std::getenv(killed_nightly_variable);
    const char* step = std::getenv(killed_nightly_step_variable);
    // An ordinary run of the test binary sets neither variable, so the test skips itself there and
    // does no write.
    if (!folder || !step)
        GTEST_SKIP() << "started by ProjectTest.OpenRemovesTheTemporariesOfKilledWrites";
    auto nightly = files::Dir::root(folder, files::Create::No);
    ASSERT_TRUE(nightly && *nightly);
    // Installed after the folder is opened, so the atomic write below is what runs under it.
    files::ScopedIoFaults faults(ampora::testing::kill_at_step(step));
    // The process dies inside this call. Should the step not be reached, the copy exits normally
    // and the SIGKILL check in the parent test fails.
    ASSERT_TRUE((*nightly)->atomic("revisions.json", std::string(4096, 'r')));
}

TEST_F(ProjectTest, OpenRemovesTheTemporariesOfKilledWrites)
{
    make_layout(project_path());
    // Creates the nightly folder, which the killed copy opens with `Create::No`, and the
    // `index.json` that must be the one name left after each round.
    open_alpha();
    const fs::path nightly = project_path() / ".pellam/nightly";
    for (const std::string& step : ampora::testing::write_steps) {
        SCOPED_TRACE(step);
        // The filter has to match the suite and test name of the child test above, so rename them
        // together. The two variables keep the child from skipping itself.
        int status = ampora::testing::run_copy("NightlyChild.KilledWhileWriting",
            { std::string(killed_nightly_variable) + "=" + nightly.string(),
                std::string(killed_nightly_step_variable) + "=" + step });
        // A child that skipped or completed its write would exit instead of dying by a signal, and
        // the round would then prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        auto names = nightly_names(project_path());
        // Shows that the kill did leave a temporary, without which the check after the open would
        // pass for no reason. Exactly one also means that the previous round's was removed.
        ASSERT_EQ(std::ranges::count_if(names, [](const std::string& n) { return n.starts_with(".write-"); }), 1);
        open_alpha();
        EXPECT_EQ(nightly_names(project_path()), std::vector<std::string> { "index.json" });
    }
    // A name that no write makes is not the open's to remove.
    write_file(nightly / ".write-notes", "kept");
    open_alpha();
    EXPECT_TRUE(fs::exists(nightly / ".write-notes"));
}

TEST_F(ProjectTest, OpenRefusesDamagedMetadataAndKeepsTheFiles)
{
    struct Case {
        const char* file;
        std::string content;
        std::string error;
    };
    // The truncated journal is 12 characters long, so its input ends at column 13. The last two
    // journals are well-formed JSON with a bad staged name: `index.json` lacks the `.content-`
    // prefix, and `.content-../../x` has it but climbs out of the folder. The prefix alone is
    // therefore not enough.
    const Case cases[] = {
        { "index.json", R"({"version":2,"id":"disk-project-x","color":"blue","entries":{}})",
            "Unsupported nightly project version" },
        { "pending.json", "{\"writes\": [",
            "unexpected end of input; expected '[', '{', or a literal at line 1 column 13" },
        { "pending.json",
            R"({"writes":[{"path":"Sources/x","staged":"index.json","revision":"r"}],)"
            R"("index":{"version":1,"id":"p","color":"blue","entries":{}}})",
            "Invalid nightly journal" },
        { "pending.json",
            R"({"writes":[{"path":"Sources/x","staged":".content-../../x","revision":"r"}],)"
            R"("index":{"version":1,"id":"p","color":"blue","entries":{}}})",
            "Invalid nightly journal" },
    };
    for (const Case& c : cases) {
        // The project is built anew for each case, since a damaged file left by the case before
        // would make the open fail for the wrong reason.
        fs::remove_all(project_path());
        make_layout(project_path());
        write_file(project_path() / ".pellam/nightly" / c.file, c.content);
        write_file(project_path() / "Sources/keep.md", "kept");
        auto result = open_project();
        ASSERT_FALSE(result.has_value()) << c.content;
        // The sentence names the file and carries what was found.
        EXPECT_NE(result.error().message.find(c.error), std::string::npos) << result.error().message;
        EXPECT_NE(result.error().message.find(std::string("Alpha/.pellam/nightly/") + c.file), std::string::npos)
            << result.error().message;
        // The refused file must stay byte for byte as it was, and so must the project's own files,
        // checked next.
        EXPECT_EQ(read_file(project_path() / ".pellam/nightly" / c.file), c.content);
        EXPECT_EQ(read_file(project_path() / "Sources/keep.md"), "kept");
    }
}

TEST_F(ProjectTest, OpenRefusesAnIndexOverTheSizeCapBeforeReadingIt)
{
    make_layout(project_path());
    fs::create_directories(project_path() / ".pellam/nightly");
    write_file(project_path() / ".pellam/nightly/index.json", "");
    // A sparse file: its size is over the cap without taking the space.
    fs::resize_file(project_path() / ".pellam/nightly/index.json", metadata_limit + 1);
    // The sparse file would read as zero bytes, which is no JSON. An open that read it first would
    // answer with a parse error, so this sentence about the size shows which check came first.
    EXPECT_EQ(open_project().error().message,
        "The project index Alpha/.pellam/nightly/index.json cannot be read (index.json exceeds the supported size). "
        "The project Alpha is unavailable until it is a readable file again; nothing in it was changed.");
}

// A change of two files: Sources/a.md replaced, Sources/b.md created, both entered in the index.
class JournalTest : public ProjectTest {
protected:
    // Also called directly by the tests that loop over cases, after they remove the project
    // folder. It must therefore build everything itself and take the token again, as the new
    // `a.md` is another file. Taking the token opens the project, so `index.json` exists from here
    // on.
    void SetUp() override
    {
        make_layout(project_path());
        write_file(project_path() / "Sources/a.md", "old a");
        m_before_a = token_of("Sources/a.md");
    }

    // Stages both files, enters them in a copy of the index and commits the lot. A token says the
    // target must still be that file; `std::nullopt` says there must be no file of that name yet.
    // The writes go in as a, then b, and the crash tests count renames in that order. The project
    // is closed on return, so the next open starts from the disk.
    Result<void> commit_change(std::optional<std::string> before_a, std::optional<std::string> before_b = std::nullopt)
    {
        Project project = open_alpha();
        auto a = project.stage("Sources/a.md", "new a", std::move(before_a));
        auto b = project.stage("Sources/b.md", "new b", std::move(before_b));
        EXPECT_TRUE(a && b);
        Index next = project.index();
        next.entries["disk-item-a"] = Entry { "Sources/a.md", a->identity, nullptr, nullptr };
        next.entries["disk-item-b"] = Entry { "Sources/b.md", b->identity, nullptr, nullptr };
        return project.commit({ a->write, b->write }, next);
    }

    // Opens the project, which finishes any journal, and checks the change is all there.
    void expect_change_applied()
    {
        // This line must come first: its open finishes a journal left behind, and the files below
        // are right only after that.
        EXPECT_EQ(open_alpha().index().entries.size(), 2u);
        EXPECT_EQ(read_file(project_path() / "Sources/a.md"), "new a");
        EXPECT_EQ(read_file(project_path() / "Sources/b.md"), "new b");
        // With `index.json` alone in the folder, neither the journal nor any staged content or
        // temporary is left.
        EXPECT_EQ(nightly_names(project_path()), std::vector<std::string> { "index.json" });
    }

    // Also opens first, so it shows that recovery did not bring the change in either. Staged
    // contents are not checked here, as the caller counts them around this call.
    void expect_nothing_applied()
    {
        EXPECT_TRUE(open_alpha().index().entries.empty());
        EXPECT_EQ(read_file(project_path() / "Sources/a.md"), "old a");
        EXPECT_FALSE(fs::exists(project_path() / "Sources/b.md"));
        EXPECT_FALSE(fs::exists(project_path() / ".pellam/nightly/pending.json"));
    }

    // Token of `Sources/a.md` as SetUp wrote it; it goes stale once the file is changed or
    // replaced.
    std::string m_before_a;
};

TEST_F(JournalTest, CommitAppliesEveryWriteAndTheIndex)
{
    ASSERT_TRUE(commit_change(m_before_a).has_value());
    expect_change_applied();
    // The index written after the journal, from the journal's text, reads as the index formatted anew.
    EXPECT_EQ(read_file(project_path() / ".pellam/nightly/index.json"), index_text(open_alpha().index()));
}

TEST_F(JournalTest, OpenAfterEachCrashPointFinishesOrLeavesTheChangeWhole)
{
    // Renames in order: the journal itself, a.md, b.md, then index.json. Failing the n-th one
    // leaves the disk as a crash at that point would.
    struct Case {
        int failing_rename;
        bool journal_left;
        bool applied_after_open;
    };
    // The journal's rename decides the outcome. At 0 it never gets its name and the change never
    // happened. At 1 the journal stands and neither file is in place, at 2 `a.md` is, and at 3
    // both are and only the index is old; in these three the open completes the rest.
    const Case cases[] = {
        { 0, false, false },
        { 1, true, true },
        { 2, true, true },
        { 3, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing_rename);
        fs::remove_all(project_path());
        SetUp();
        {
            // The block ends the fault before the project is opened again, so recovery runs on a
            // working disk. The count starts at the journal because SetUp's open already wrote the
            // index, leaving `commit_change`'s own open nothing to rename.
            files::ScopedIoFaults faults(files::ScopedIoFaults::failing(files::IoStep::Rename, EIO, c.failing_rename));
            auto committed = commit_change(m_before_a);
            ASSERT_FALSE(committed.has_value());
            EXPECT_EQ(committed.error().message, ampora::os_error(EIO).message);
            EXPECT_EQ(committed.error().os_code, EIO);
        }
        EXPECT_EQ(fs::exists(project_path() / ".pellam/nightly/pending.json"), c.journal_left);
        if (c.applied_after_open) {
            expect_change_applied();
        } else {
            // The staged contents stay behind, named by no journal, until the open removes them;
            // nothing else changed.
            EXPECT_EQ(staged_count(project_path()), 2u);
            expect_nothing_applied();
            EXPECT_EQ(staged_count(project_path()), 0u);
        }
    }
}

// The journal and the index are written a piece at a time, in the same pass: a write that fails at
// any piece of either leaves the index file, the files and the folder as they were.
TEST_F(JournalTest, AWriteFailingAtAnyPieceLeavesTheProjectAsItWas)
{
    // An index of a few pieces' text.
    {
        Project project = open_alpha();
        // Each path holds 200 filler characters, so 4000 entries give over 800,000 bytes of index
        // text.
        for (int i = 0; i < 4000; ++i)
            project.index().entries["disk-item-" + std::to_string(i)]
                = Entry { "Sources/" + std::string(200, 'p') + std::to_string(i) + ".md", "1:2:" + std::to_string(i),
                      nullptr, nullptr };
        // With no writes and no index passed, the commit stores the index the project itself
        // holds.
        ASSERT_TRUE(project.commit({}).has_value());
    }
    const fs::path index_file = project_path() / ".pellam/nightly/index.json";
    const std::string before = read_file(index_file);
    // Over two pieces of text, so that a failure can also fall between the first piece and the
    // last.
    ASSERT_GT(before.size(), 2 * text_piece_bytes);
    // Each round lets one more piece through than the last, until the commit succeeds. The number
    // of pieces need not be known in advance.
    for (int skip = 0;; ++skip) {
        SCOPED_TRACE(skip);
        Project project = open_alpha();
        // Staged before the faults are installed, so the content's own write is neither counted
        // nor failed.
        auto a = project.stage("Sources/a.md", "new a", m_before_a);
        ASSERT_TRUE(a.has_value());
        project.index().entries["disk-item-a"] = Entry { "Sources/a.md", a->identity, nullptr, nullptr };
        int pieces = 0;
        files::ScopedIoFaults faults([&](files::IoStep step, std::string_view name) {
            // The tests short-circuit, so `pieces` counts just the writes to `.write-`
            // temporaries, those of the journal and the index. With `skip` at 2, the first two see
            // 0 and 1 and pass; the third sees 2 and fails, as would any after it.
            if (step != files::IoStep::Write || !name.starts_with(".write-") || pieces++ < skip)
                return files::IoFault::none();
            return files::IoFault::fail(ENOSPC);
        });
        auto committed = project.commit({ a->write });
        if (committed) {
            // Every piece of both files was written: the change is whole.
            EXPECT_GT(skip, 4);
            EXPECT_EQ(read_file(project_path() / "Sources/a.md"), "new a");
            // The 4000 entries from the start and the one for `a.md`.
            EXPECT_EQ(open_alpha().index().entries.size(), 4001u);
            EXPECT_EQ(read_file(index_file), index_text(open_alpha().index()));
            break;
        }
        EXPECT_EQ(committed.error().message, ampora::os_error(ENOSPC).message);
        EXPECT_EQ(read_file(index_file), before);
        EXPECT_EQ(read_file(project_path() / "Sources/a.md"), "old a");
        // Looked at before the open below, which would itself remove leftover temporaries and hide
        // that the commit had left them.
        auto names = nightly_names(project_path());
        EXPECT_EQ(std::ranges::count_if(names, [](const std::string& n) { return n.starts_with(".write-"); }), 0);
        EXPECT_FALSE(fs::exists(project_path() / ".pellam/nightly/pending.json"));
        // The faults are still installed and already past their count, so this open must manage
        // without writing a `.write-` temporary.
        EXPECT_EQ(open_alpha().index().entries.size(), 4000u);
    }
}

TEST_F(JournalTest, OpenAfterTheIndexButBeforeTheJournalWasRemoved)
{
    Project project = open_alpha();
    auto a = project.stage("Sources/a.md", "new a", m_before_a);
    auto b = project.stage("Sources/b.md", "new b", std::nullopt);
    Index next = project.index();
    next.entries["disk-item-a"] = Entry { "Sources/a.md", a->identity, nullptr, nullptr };
    next.entries["disk-item-b"] = Entry { "Sources/b.md", b->identity, nullptr, nullptr };
    // The journal's text is made here from the same writes and index that the commit receives,
    // because a successful commit removes its own journal.
    std::string journal = encode(to_json(Pending { { a->write, b->write }, next }));
    ASSERT_TRUE(project.commit({ a->write, b->write }, next).has_value());
    // Puts the journal back as a crash just before its removal would leave it. The staged contents
    // it names have been renamed into place by now, so the open must accept targets that already
    // hold the change.
    write_file(project_path() / ".pellam/nightly/pending.json", journal);
    expect_change_applied();
}

TEST_F(JournalTest, AStaleWriteLeavesNoEarlierWriteApplied)
{
    write_file(project_path() / "Sources/b.md", "old b");
    // The token for `a.md` is right and the one for `b.md` matches no file here. The first write
    // is thus acceptable by itself, and only the second can cause the refusal.
    auto committed = commit_change(m_before_a, std::string("0:0:0:0:0"));
    ASSERT_FALSE(committed.has_value());
    EXPECT_EQ(committed.error().message, "File changed");
    EXPECT_EQ(committed.error().kind, ampora::ErrorKind::Stale);
    EXPECT_EQ(read_file(project_path() / "Sources/a.md"), "old a");
    EXPECT_EQ(read_file(project_path() / "Sources/b.md"), "old b");
    // No open came between, so the refused commit itself cleared its staged contents and journal.
    // A failed rename of the journal, by contrast, leaves the staged contents for the next open.
    EXPECT_EQ(nightly_names(project_path()), std::vector<std::string> { "index.json" });
}

TEST_F(JournalTest, RefusalsRollTheWholeChangeBack)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        std::string error;
        ampora::ErrorKind kind;
    };
    // The first two cases refuse `a.md`, the last refuses `b.md` after an acceptable `a.md`. A
    // changed target is Stale, while a read-only one or a taken name is General.
    const std::vector<Case> cases = {
        { "target changed", [](const fs::path& p) { write_file(p / "Sources/a.md", "changed by hand"); },
            "File changed", ampora::ErrorKind::Stale },
        { "target read-only", [](const fs::path& p) { fs::permissions(p / "Sources/a.md", fs::perms(0444)); },
            "File is read-only", ampora::ErrorKind::General },
        { "new name taken", [](const fs::path& p) { write_file(p / "Sources/b.md", "someone else"); },
            "A file named b.md already exists", ampora::ErrorKind::General },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(project_path());
        SetUp();
        // Runs after SetUp took the token, so a file rewritten here no longer matches it.
        c.prepare(project_path());
        // Read after `prepare`, since in the first case the text that must survive is the one
        // written by hand, not "old a".
        std::string expected_a = read_file(project_path() / "Sources/a.md");
        auto committed = commit_change(m_before_a);
        ASSERT_FALSE(committed.has_value());
        EXPECT_EQ(committed.error().message, c.error);
        EXPECT_EQ(committed.error().kind, c.kind);
        EXPECT_EQ(read_file(project_path() / "Sources/a.md"), expected_a);
        EXPECT_EQ(nightly_names(project_path()), std::vector<std::string> { "index.json" });
        EXPECT_TRUE(open_alpha().index().entries.empty());
    }
}

TEST_F(JournalTest, AReplacedFileKeepsItsPermissions)
{
    fs::permissions(project_path() / "Sources/a.md", fs::perms(0640));
    // Taken again after the mode was changed, so the commit gets the token of the file as it now
    // stands.
    m_before_a = token_of("Sources/a.md");
    ASSERT_TRUE(commit_change(m_before_a).has_value());
    // The new content arrives as another file renamed over the old one, so the old mode has to be
    // carried across. `b.md` replaces nothing and gets 0600.
    EXPECT_EQ(fs::status(project_path() / "Sources/a.md").permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(project_path() / "Sources/b.md").permissions(), fs::perms(0600));
}

TEST_F(JournalTest, AMissingParentFolderRollsBack)
{
    Project project = open_alpha();
    // Staging succeeds though `Sources/gone` does not exist, as the content goes to the nightly
    // folder first. The missing parent is found at the commit.
    auto staged = project.stage("Sources/gone/c.md", "c", std::nullopt);
    auto committed = project.commit({ staged->write }, project.index());
    ASSERT_FALSE(committed.has_value());
    EXPECT_EQ(committed.error().message, "The parent folder no longer exists.");
    EXPECT_EQ(committed.error().kind, ampora::ErrorKind::NotFound);
    EXPECT_EQ(nightly_names(project_path()), std::vector<std::string> { "index.json" });
}

TEST_F(JournalTest, LocateFindsTheFolderOfAnEntry)
{
    ASSERT_TRUE(commit_change(m_before_a).has_value());
    Project project = open_alpha();
    // Goes from the entry's id through its path `Sources/b.md` to the parent folder and the leaf
    // `b.md`. An id the index lacks is an error.
    auto located = project.locate("disk-item-b");
    ASSERT_TRUE(located.has_value());
    EXPECT_EQ(located->leaf, "b.md");
    EXPECT_EQ(project.locate("disk-item-none").error().message, "Unknown file");
}

TEST_F(ProjectTest, OpenFinishesRecordedRemovals)
{
    make_layout(project_path());
    write_file(project_path() / "Deliverables/old.md", "old");
    write_file(project_path() / "Deliverables/edited.md", "edited");
    std::string old_revision = token_of("Deliverables/old.md");
    {
        Project project = open_alpha();
        // The first record holds the file's current token, so the file may go; the second holds
        // one that does not match, so the file must stay. Both records are cleared.
        project.index().deliverable_removals = {
            { "Deliverables/old.md", old_revision, ampora::Uuid::v4() },
            { "Deliverables/edited.md", "0:0:0:0:0", ampora::Uuid::v4() },
        };
        project.index().capture_removals = { { "not-a-capture", "Europe.json", "r", ampora::Uuid::v4() } };
        // Persisting only records the removals; the next open that reads the index carries them
        // out.
        ASSERT_TRUE(project.persist().has_value());
    }
    Project project = open_alpha();
    EXPECT_FALSE(fs::exists(project_path() / "Deliverables/old.md"));
    // A file that changed after its deletion was decided stays, and its record is done.
    EXPECT_EQ(read_file(project_path() / "Deliverables/edited.md"), "edited");
    EXPECT_TRUE(project.index().deliverable_removals.empty());
    // Without a Captures folder there is nothing left to remove.
    EXPECT_TRUE(project.index().capture_removals.empty());
}

// A deferred index is left unread, with its removals, until asked for; its token is the file's, so
// a caller can tell whether it is the index it listed before.
TEST_F(ProjectTest, ADeferredIndexIsReadAndItsRemovalsFinishedOnlyWhenAskedFor)
{
    make_layout(project_path());
    write_file(project_path() / "Deliverables/old.md", "old");
    const std::string old_revision = token_of("Deliverables/old.md");
    {
        Project project = open_alpha();
        project.index().deliverable_removals = { { "Deliverables/old.md", old_revision, ampora::Uuid::v4() } };
        ASSERT_TRUE(project.persist().has_value());
    }
    // Asks the disk anew at each call, so it can be compared with the token the project holds
    // before and after the index is rewritten.
    const auto index_token = [&] {
        auto nightly = files::Dir::root(project_path() / ".pellam/nightly", files::Create::No);
        return files::token((*nightly)->file("index.json")->status());
    };
    const std::string token = index_token();
    auto root = files::Dir::root(m_temp.path(), files::Create::No);
    IndexCache cache;
    auto deferred = Project::open(**root, "Alpha", &cache, IndexUse::Defer);
    ASSERT_TRUE(deferred && *deferred);
    Project& project = **deferred;
    EXPECT_TRUE(project.index_deferred());
    EXPECT_EQ(project.index_token(), token);
    EXPECT_TRUE(fs::exists(project_path() / "Deliverables/old.md"));
    // Nothing unread goes into the cache.
    Project(std::move(project)).return_index();
    // The deferred project was handed back just above, so an entry here would be an index nobody
    // had read.
    EXPECT_FALSE(cache.find("Alpha", token, IndexUse::Copy));

    auto reopened = Project::open(**root, "Alpha", &cache, IndexUse::Defer);
    ASSERT_TRUE(reopened && *reopened);
    // Reading finishes the recorded removal, and clearing its record rewrites the index. That is
    // why the token below differs from the first one, and why the project's own token must follow
    // the file.
    ASSERT_TRUE((*reopened)->read_deferred_index(Project::IndexText::Whole));
    EXPECT_FALSE((*reopened)->index_deferred());
    EXPECT_FALSE(fs::exists(project_path() / "Deliverables/old.md"));
    EXPECT_TRUE((*reopened)->index().deliverable_removals.empty());
    const std::string id = (*reopened)->index().id;
    const std::string written = (*reopened)->index_token();
    EXPECT_EQ(written, index_token());
    EXPECT_NE(written, token);
    // Hands the index to the cache under the token of the rewritten file, which the next open
    // finds.
    std::move(**reopened).return_index();

    // An index the cache holds under the file's token is taken, not deferred.
    auto cached = Project::open(**root, "Alpha", &cache, IndexUse::Defer);
    ASSERT_TRUE(cached && *cached);
    EXPECT_FALSE((*cached)->index_deferred());
    EXPECT_EQ((*cached)->index().id, id);
    EXPECT_EQ((*cached)->index_token(), written);
}

// The staging folder is swept the first time a process opens a project folder: what a killed write
// left is removed, and later opens do not list the folder again.
TEST_F(ProjectTest, StrayStagingIsSweptOnTheFirstOpenOfAProjectFolder)
{
    make_layout(project_path());
    // Makes the nightly folder that `plant` writes into. This open passes no cache, and the first
    // open with the cache below still sweeps.
    open_alpha();
    auto plant = [&] {
        write_file(project_path() / ".pellam/nightly" / (".content-" + ampora::Uuid::v4().to_string()), "stray");
    };
    plant();
    auto root = files::Dir::root(m_temp.path(), files::Create::No);
    IndexCache cache;
    for (int round = 0; round < 2; ++round) {
        // Made afresh in each round so the count covers one open. Listing the folder shows as an
        // open of ".", expected once in the first round and not at all in the second.
        OpenedNames opened;
        auto project = Project::open(**root, "Alpha", &cache);
        ASSERT_TRUE(project && *project) << round;
        EXPECT_EQ(opened.count("."), round == 0 ? 1u : 0u) << round;
        EXPECT_EQ(staged_count(project_path()), 0u) << round;
    }
    // A folder put in the old one's place is another project folder: it is swept on its first open.
    fs::rename(project_path(), m_temp.path() / "Alpha moved");
    // The copy has the same name and contents but is another folder on disk, so remembering swept
    // projects by name would miss the stray planted next.
    fs::copy(m_temp.path() / "Alpha moved", project_path(), fs::copy_options::recursive);
    plant();
    ASSERT_TRUE(Project::open(**root, "Alpha", &cache));
    EXPECT_EQ(staged_count(project_path()), 0u);
}

// Each identity more than one entry holds, once and sorted, whatever the entries' order; worked
// out again only for another token.
TEST(IndexCacheTest, SharedIdentitiesAreTheRepeatedOnesSortedOnce)
{
    // In the last case "2:1" is held three times, "1:3" twice and "1:4" once, which gives "1:3"
    // and "2:1", each once and in text order.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        { {}, {} },
        { { "1:5", "1:6", "1:7" }, {} },
        { { "1:9", "1:5", "1:9" }, { "1:9" } },
        { { "2:1", "1:3", "2:1", "1:3", "2:1", "1:4" }, { "1:3", "2:1" } },
    };
    IndexCache cache;
    int round = 0;
    for (const auto& [identities, shared] : cases) {
        Index index;
        for (size_t i = 0; i < identities.size(); ++i)
            index.entries["item-" + std::to_string(i)].identity = identities[i];
        // A new token each round makes the cache work the answer out again, although the project
        // name stays the same.
        const std::string token = "token-" + std::to_string(round++);
        EXPECT_EQ(cache.shared_identities("Alpha", token, index), shared) << token;
        // Under an unchanged token the earlier answer must come back. In the third case this entry
        // makes "1:5" a repeated identity too, so working it out again would give "1:5" and "1:9"
        // instead of "1:9".
        index.entries["item-extra"].identity = "1:5";
        EXPECT_EQ(cache.shared_identities("Alpha", token, index), shared) << token << " kept";
    }
}

}
}
