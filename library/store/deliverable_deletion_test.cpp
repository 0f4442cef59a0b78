// Tests of deleting deliverables: the checks before any change, and every point at which the
// deletion can stop, finished by the next open of the project.
#include "library/store/library.h"

#include "library/files/io_seam.h"
#include "tests/support/alpha_project.h"
#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using files::IoFault;
using files::IoStep;
using files::ScopedIoFaults;
using testing::item_at;
using testing::LibraryFolder;
using testing::read_file;
using testing::write_file;

// Every name under a folder, relative to it, hidden ones and the project metadata included.
std::map<std::string, std::string> tree(const fs::path& folder)
{
    std::map<std::string, std::string> names;
    for (auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string relative = fs::relative(entry.path(), folder).string();
        names[relative] = entry.is_regular_file() ? read_file(entry.path()) : "/";
    }
    return names;
}

class DeliverableDeletion : public testing::AlphaProjectTest {
protected:
    DeliverableDeletion()
    {
        write_file(m_alpha / "Deliverables/report.md", "# report");
        write_file(m_alpha / "Deliverables/charts/flows.d3.js", "draw()");
        write_file(m_alpha / "Deliverables/keep.txt", "keep");
        write_file(m_alpha / "Sources/levels.csv", "a,b");
        m_folder.add_project("Beta");
        write_file(m_folder.root() / "Beta/Deliverables/other.md", "other");
        refresh();
    }

    void refresh()
    {
        m_snapshot = m_folder.snapshot();
        m_project = m_snapshot.projects[0].id;
    }

    std::string id(const std::string& path) const { return item_at(m_snapshot, path); }
    std::string revision(const std::string& path) const { return m_snapshot.revisions.at(id(path)); }
    std::pair<std::string, std::string> selected(const std::string& path) const { return { id(path), revision(path) }; }

    Result<Snapshot> remove(const std::map<std::string, std::string>& selection)
    {
        return m_folder.library().delete_deliverables(m_project, selection);
    }

    Snapshot m_snapshot;
    std::string m_project;
};

TEST_F(DeliverableDeletion, DeletesTheSelectedFilesAndAnswersTheNewSnapshot)
{
    std::string report = id("Deliverables/report.md");
    std::string flows = id("Deliverables/charts/flows.d3.js");
    auto after = remove({ selected("Deliverables/report.md"), selected("Deliverables/charts/flows.d3.js") });
    ASSERT_TRUE(after.has_value()) << after.error().message;
    EXPECT_FALSE(fs::exists(m_alpha / "Deliverables/report.md"));
    EXPECT_FALSE(fs::exists(m_alpha / "Deliverables/charts/flows.d3.js"));
    EXPECT_TRUE(fs::is_directory(m_alpha / "Deliverables/charts"));
    EXPECT_EQ(read_file(m_alpha / "Deliverables/keep.txt"), "keep");
    EXPECT_FALSE(after->paths.contains(report));
    EXPECT_FALSE(after->paths.contains(flows));
    EXPECT_FALSE(item_at(*after, "Deliverables/keep.txt").empty());
    Index stored = stored_index();
    EXPECT_FALSE(stored.entries.contains(report));
    EXPECT_TRUE(stored.deliverable_removals.empty());
    for (auto& [name, content] : tree(m_alpha / "Deliverables"))
        EXPECT_FALSE(name.find(".delete-") != std::string::npos) << name;
}

TEST_F(DeliverableDeletion, EveryCheckComesBeforeAnyChange)
{
    write_file(m_alpha / "Deliverables/gone/draft.md", "draft");
    refresh();
    std::string beta_item = item_at(m_snapshot, "Deliverables/other.md");
    // Changed on disk after the listing.
    write_file(m_alpha / "Deliverables/charts/flows.d3.js", "draw(again)");
    fs::remove_all(m_alpha / "Deliverables/gone");
    // An identity that no longer matches the file, as after the file was replaced by another.
    {
        auto project = m_folder.library().project(m_project);
        ASSERT_TRUE(project.has_value());
        project->index().entries.at(id("Deliverables/keep.txt")).identity = "1:2:3";
        ASSERT_TRUE(project->persist().has_value());
    }
    auto before = tree(m_folder.root());

    struct Case {
        const char* what;
        std::string project;
        std::map<std::string, std::string> selection;
        std::string error;
    };
    const Case cases[] = {
        { "nothing selected", m_project, {}, "Select a deliverable to delete." },
        { "unknown project", "disk-project-none", { selected("Deliverables/report.md") }, "Unknown project" },
        { "a source", m_project, { selected("Deliverables/report.md"), selected("Sources/levels.csv") },
            "Select deliverables from this project." },
        { "another project's deliverable", m_project, { selected("Deliverables/report.md"), { beta_item, "r" } },
            "Select deliverables from this project." },
        { "an unknown id", m_project, { { "disk-item-none", "r" } }, "Select deliverables from this project." },
        { "a file changed since the listing", m_project,
            { selected("Deliverables/report.md"), selected("Deliverables/charts/flows.d3.js") },
            "A selected deliverable changed. Refresh the list and try again." },
        { "a vanished folder", m_project,
            { selected("Deliverables/report.md"), selected("Deliverables/gone/draft.md") },
            "The parent folder no longer exists." },
        { "a changed identity", m_project, { selected("Deliverables/report.md"), selected("Deliverables/keep.txt") },
            "A selected deliverable changed. Refresh the list and try again." },
    };
    for (const auto& c : cases) {
        auto result = m_folder.library().delete_deliverables(c.project, c.selection);
        ASSERT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(result.error().message, c.error) << c.what;
        EXPECT_EQ(tree(m_folder.root()), before) << c.what;
    }
}

TEST_F(DeliverableDeletion, AFolderWithoutWritePermissionIsRefusedBeforeAnyChange)
{
    write_file(m_alpha / "Deliverables/locked/final.md", "final");
    refresh();
    std::map<std::string, std::string> selection { selected("Deliverables/report.md"),
        selected("Deliverables/locked/final.md") };
    auto before = tree(m_folder.root());
    std::string error;
    if (::geteuid() != 0) {
        fs::permissions(m_alpha / "Deliverables/locked", fs::perms(0555));
        error = remove(selection).error().message;
    } else {
        // Root may write anywhere: ask as an ordinary user, in a child process, on a library that
        // user can read.
        const uid_t nobody = 65534;
        fs::path top = m_folder.root().parent_path();
        ASSERT_EQ(::lchown(top.c_str(), nobody, nobody), 0);
        for (auto& entry : fs::recursive_directory_iterator(top))
            ASSERT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0);
        fs::permissions(m_alpha / "Deliverables/locked", fs::perms(0555));
        int pipe_ends[2];
        ASSERT_EQ(::pipe(pipe_ends), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_ends[0]);
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(3);
            auto result = remove(selection);
            std::string text = result ? "deleted" : result.error().message;
            ssize_t written = ::write(pipe_ends[1], text.data(), text.size());
            ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 4);
        }
        ::close(pipe_ends[1]);
        char buffer[512];
        ssize_t got;
        while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0)
            error.append(buffer, static_cast<size_t>(got));
        ::close(pipe_ends[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    fs::permissions(m_alpha / "Deliverables/locked", fs::perms(0755));
    EXPECT_EQ(
        error, "Ampora cannot delete files in the folder containing final.md. Check its permissions and try again.");
    EXPECT_EQ(tree(m_folder.root()), before);
}

TEST_F(DeliverableDeletion, AFileThatCannotBeDeletedYetIsHiddenAndDeletedOnTheNextOpen)
{
    std::string report = id("Deliverables/report.md");
    {
        ScopedIoFaults faults([](IoStep step, std::string_view name) {
            return step == IoStep::Rename && name == "report.md" ? IoFault::fail(EACCES) : IoFault::none();
        });
        auto result = remove({ selected("Deliverables/report.md") });
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message,
            "Ampora removed the selection from the list. Some files still need deletion. Check the folder "
            "permissions. Ampora will retry when you reopen the library.");
        EXPECT_EQ(stored_index().deliverable_removals.size(), 1u);
        // Still on disk, but no longer listed, not even as a new item.
        EXPECT_TRUE(fs::exists(m_alpha / "Deliverables/report.md"));
        auto listed = m_folder.snapshot();
        EXPECT_FALSE(listed.paths.contains(report));
        EXPECT_TRUE(item_at(listed, "Deliverables/report.md").empty());
    }
    refresh();
    EXPECT_FALSE(fs::exists(m_alpha / "Deliverables/report.md"));
    EXPECT_TRUE(stored_index().deliverable_removals.empty());
}

// What a removal left behind when the program stopped, and what the next open makes of it.
TEST_F(DeliverableDeletion, TheNextOpenFinishesRestoresOrRecoversAPendingRemoval)
{
    struct Case {
        const char* what;
        // Lays out the folder after the record was written; gets the staged name.
        std::function<void(const fs::path& staged)> leave;
        std::map<std::string, std::string> expected;
    };
    const fs::path report = m_alpha / "Deliverables/report.md";
    const Case cases[] = {
        { "nothing done yet", [](const fs::path&) {}, {} },
        { "staged", [&](const fs::path& staged) { fs::rename(report, staged); }, {} },
        { "already deleted", [&](const fs::path&) { fs::remove(report); }, {} },
        { "changed before staging", [&](const fs::path&) { write_file(report, "# newer"); },
            { { "report.md", "# newer" } } },
        { "staged, then changed",
            [&](const fs::path& staged) {
                fs::rename(report, staged);
                write_file(staged, "# changed while staged");
            },
            { { "report.md", "# changed while staged" } } },
        { "staged, changed, and the name taken again",
            [&](const fs::path& staged) {
                fs::rename(report, staged);
                write_file(staged, "# changed while staged");
                write_file(report, "# a new report");
            },
            { { "report.md", "# a new report" }, { "Recovered-<stage>", "# changed while staged" } } },
        { "staged, and a folder took its place",
            [&](const fs::path& staged) {
                fs::remove(report);
                fs::create_directory(staged);
            },
            { { "report.md", "/" } } },
    };
    for (const auto& c : cases) {
        write_file(report, "# report");
        refresh();
        std::string revision = this->revision("Deliverables/report.md");
        ampora::Uuid stage = ampora::Uuid::v4();
        {
            auto project = m_folder.library().project(m_project);
            ASSERT_TRUE(project.has_value());
            project->index().entries.erase(id("Deliverables/report.md"));
            project->index().deliverable_removals.push_back({ "Deliverables/report.md", revision, stage });
            ASSERT_TRUE(project->persist().has_value());
        }
        c.leave(m_alpha / "Deliverables" / (".delete-" + stage.to_string()));
        refresh();
        std::map<std::string, std::string> left;
        for (const auto& [name, content] : tree(m_alpha / "Deliverables")) {
            if (name.starts_with("charts") || name == "keep.txt")
                continue;
            left[name == "Recovered-" + stage.to_string() ? "Recovered-<stage>" : name] = content;
        }
        EXPECT_EQ(left, c.expected) << c.what;
        EXPECT_TRUE(stored_index().deliverable_removals.empty()) << c.what;
        for (const auto& [name, content] : left)
            fs::remove_all(
                m_alpha / "Deliverables" / (name == "Recovered-<stage>" ? "Recovered-" + stage.to_string() : name));
    }
}

enum class Stop { Fail, Crash };

// Stops the program at the n-th file step, by a failed step or by ending the process there.
TEST(DeliverableDeletionInterrupted, EveryStopPointEndsWithTheFileAndItsEntryBothKeptOrBothGone)
{
    for (Stop stop : { Stop::Fail, Stop::Crash }) {
        for (int at = 0;; ++at) {
            LibraryFolder folder;
            auto alpha = folder.add_project("Alpha");
            write_file(alpha / "Deliverables/report.md", "# report");
            auto listed = folder.snapshot();
            std::string project = listed.projects[0].id;
            std::string report = item_at(listed, "Deliverables/report.md");
            std::map<std::string, std::string> selection { { report, listed.revisions.at(report) } };

            int steps = 0;
            auto hook = [&](IoStep, std::string_view) {
                if (steps++ != at)
                    return IoFault::none();
                if (stop == Stop::Crash)
                    ::_exit(0);
                return IoFault::fail(EIO);
            };
            bool finished = false;
            if (stop == Stop::Fail) {
                ScopedIoFaults faults(hook);
                auto result = folder.library().delete_deliverables(project, selection);
                finished = steps <= at;
                EXPECT_EQ(result.has_value(), finished) << at;
            } else {
                pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    ScopedIoFaults faults(hook);
                    auto result = folder.library().delete_deliverables(project, selection);
                    ::_exit(result ? 1 : 2);
                }
                int status = 0;
                ::waitpid(child, &status, 0);
                ASSERT_TRUE(WIFEXITED(status));
                finished = WEXITSTATUS(status) == 1;
            }

            auto reopened = folder.snapshot();
            bool file_kept = fs::exists(alpha / "Deliverables/report.md");
            EXPECT_EQ(file_kept, reopened.paths.contains(report)) << at;
            if (file_kept) {
                EXPECT_EQ(read_file(alpha / "Deliverables/report.md"), "# report") << at;
            }
            auto index = *parse_index(read_file(alpha / ".pellam/nightly/index.json"));
            EXPECT_TRUE(index.deliverable_removals.empty()) << at;
            EXPECT_EQ(tree(alpha / "Deliverables").size(), file_kept ? 1u : 0u) << at;
            if (finished)
                break;
            ASSERT_LT(at, 50);
        }
    }
}

}
}
