// End to end: files moved, cut short or left behind from outside the running program lose nothing.
#include "support/running_program.h"
#include "tests/support/program_replies.h"

#include "tests/support/library_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using ampora::testing::answered;
using ampora::testing::refused;
using ampora::testing::RunningProgram;
using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;

// Starts the real program on a temporary data folder, damages its files from the test process and
// checks what later commands answer. The fixture works out where the library lies below that
// folder, so a test can reach the files directly, and a second program given the same environment
// finds what the first one left. Tests about captures call energy_workspace first, which leaves
// the European energy project holding the one capture named here. Damage is done while a program
// runs, and some tests then start another to see what lasts on disk.
const std::string bundled = "disk-item-energy-capture-2026-12-02T17-00-18.182000000Z";

class FilesChangedOutside : public ::testing::Test {
protected:
    std::map<std::string, std::string> environment() const { return { { "XDG_DATA_HOME", m_data.path().string() } }; }
    fs::path app_data() const { return m_data.path() / "com.tarnell.ampora"; }
    fs::path energy() const { return app_data() / "Library/European energy"; }

    // Keeps the ids in the order of the reply, so comparing with a one-element vector checks both
    // the count and the id.
    static std::vector<std::string> listed(const RunningProgram& program)
    {
        std::vector<std::string> ids;
        for (const Value& entry : answered(program, "list_energy_snapshots"))
            ids.push_back(entry["id"]);
        return ids;
    }

    // The programs are locals of the test bodies, so this folder outlives them and is still there
    // while they stop.
    TempFolder m_data;
};

TEST_F(FilesChangedOutside, CapturesMovedAwayAndBackAreListedAgainWithTheirMarks)
{
    {
        RunningProgram program(environment());
        answered(program, "energy_workspace");
        // The mark is set before the folder moves, so finding it later shows that the capture's
        // record survived the absence.
        answered(program, "set_energy_snapshot_archived", { { "id", bundled }, { "archived", true } });
        ASSERT_EQ(listed(program), std::vector<std::string> { bundled });

        fs::path away = m_data.path() / "Captures";
        fs::rename(energy() / "Sources/Captures", away);
        EXPECT_TRUE(listed(program).empty());
        // The second listing checks that the first one, made while the folder was missing, did not
        // change what comes next.
        EXPECT_TRUE(listed(program).empty());
        fs::rename(away, energy() / "Sources/Captures");
        Value back = answered(program, "list_energy_snapshots");
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0]["id"], bundled);
        EXPECT_EQ(back[0]["archived"], true);
        program.stop();
    }
    // The first program has stopped by now, so this one knows just what was left on disk.
    RunningProgram restarted(environment());
    EXPECT_EQ(listed(restarted), std::vector<std::string> { bundled });
}

TEST_F(FilesChangedOutside, AnIndexCutShortFailsNoOtherProjectAndIsKeptAside)
{
    RunningProgram program(environment());
    answered(program, "energy_workspace");
    answered(program, "library_create_project", { { "name", "Grid" }, { "color", "green" } });
    write_file(app_data() / "Library/Grid/Sources/plan.md", "plan");
    Value before = answered(program, "library_info");
    // The id is taken before the damage, so the later check shows the same project and not a new
    // one of that name.
    std::string grid
        = std::ranges::find_if(before["projects"], [](const Value& p) { return p["name"] == "Grid"; })->at("id");

    fs::path index = energy() / ".pellam/nightly/index.json";
    std::string whole = read_file(index);
    // Half of a JSON object has lost its closing brace and can't be parsed.
    write_file(index, whole.substr(0, whole.size() / 2));

    Value after = answered(program, "library_info");
    ASSERT_EQ(after["projects"].size(), 2u);
    EXPECT_TRUE(std::ranges::any_of(after["projects"], [&](const Value& p) { return p["id"] == grid; }));
    std::string energy_id = std::ranges::find_if(after["projects"], [](const Value& p) {
        return p["name"] == "European energy";
    })->at("id");
    // Issues are keyed by project id, not by name, hence the lookup above.
    std::string issue = after["issues"][energy_id];
    EXPECT_TRUE(issue.starts_with("The project index European energy/.pellam/nightly/index.json was damaged ("))
        << issue;
    EXPECT_EQ(listed(program), std::vector<std::string> { bundled });
    // Two commands have run since the damage, yet one copy is expected: the index is set aside
    // once, not again at the next command.
    size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(energy() / ".pellam/nightly"))
        kept += entry.path().filename().string().starts_with("index.damaged-") ? 1 : 0;
    EXPECT_EQ(kept, 1u);
}

TEST_F(FilesChangedOutside, ASettingsFileCutShortIsNamedAndASaveReplacesIt)
{
    RunningProgram program(environment());
    // This save makes the settings file that is then cut in half.
    answered(program, "save_device_setting", { { "key", "assetRows" }, { "value", 40 } });
    fs::path file = app_data() / "workspace-settings.json";
    std::string whole = read_file(file);
    write_file(file, whole.substr(0, whole.size() / 2));

    std::string named = "The settings file " + file.string() + " is damaged (";
    EXPECT_TRUE(refused(program, "read_device_settings", Value::object()).starts_with(named));
    // A command that is not about settings is refused with the same message, so the damage is not
    // passed over in silence.
    EXPECT_TRUE(refused(program, "request_energy_day", { { "date", "2026-03-01" } }).starts_with(named));
    // Saving works although reading is refused, and the reply holds the new value alone, with
    // nothing carried over from the damaged text.
    EXPECT_EQ(answered(program, "save_device_setting", { { "key", "assetRows" }, { "value", 80 } }),
        (Value { { "assetRows", 80 } }));
    EXPECT_EQ(answered(program, "read_device_settings"), (Value { { "assetRows", 80 } }));
}

// One damaged file of another project, in the forms a person's machine gives it: that project
// alone is kept out of the lists, its file untouched, and the captures keep working, after a
// restart too.
struct OtherProjectDamage {
    // Becomes the end of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* file;
    // Written as it stands, except that the words "newer" and "zeroed" are replaced in the test.
    // It is not used when folder is true.
    const char* text;
    bool folder;
};

class AnotherProjectDamaged : public FilesChangedOutside, public ::testing::WithParamInterface<OtherProjectDamage> { };

TEST_P(AnotherProjectDamaged, FailsNoCommandAboutTheCapturesOrTheOtherProjects)
{
    const OtherProjectDamage& row = GetParam();
    fs::path target = app_data() / "Library/Grid/.pellam/nightly" / row.file;
    std::string text = row.text;
    {
        RunningProgram program(environment());
        answered(program, "energy_workspace");
        answered(program, "library_create_project", { { "name", "Grid" }, { "color", "green" } });
        // The 64 zero bytes are made here because a C string in the table would end at its first
        // zero.
        if (text == "newer")
            text = R"({"version": 2, "id": "disk-project-grid", "entries": {}})";
        else if (text == "zeroed")
            text.assign(64, '\0');
        if (row.folder) {
            fs::remove(target);
            // The child keeps the folder from being empty, so it can't be removed by a plain
            // remove or replaced by renaming a file over it.
            fs::create_directories(target / "inside");
        } else {
            write_file(target, text);
        }
        program.stop();
    }
    // The second run meets whatever the first left behind, so a repair or further harm done by the
    // first would show. The archived mark is set in run 0 and cleared in run 1, so both calls have
    // something to change.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        RunningProgram program(environment());
        Value info = answered(program, "library_info");
        EXPECT_EQ(info["projects"].size(), 1u);
        // A missing issue falls back to empty text, which fails the next check instead of
        // throwing.
        std::string issue = info["issues"].value("disk-unavailable-Grid", "");
        EXPECT_NE(issue.find(std::string("Grid/.pellam/nightly/") + row.file), std::string::npos) << issue;
        EXPECT_EQ(listed(program), std::vector<std::string> { bundled });
        answered(program, "set_energy_snapshot_archived", { { "id", bundled }, { "archived", run == 0 } });
        answered(program, "energy_workspace");
        program.stop();
        if (!row.folder) {
            EXPECT_EQ(read_file(target), text);
        }
    }
    std::vector<std::string> nightly;
    for (const auto& entry : fs::directory_iterator(target.parent_path()))
        nightly.push_back(entry.path().filename().string());
    // Unlike the capture project's own index in the test above, a damaged index here stays in
    // place and is not renamed aside.
    EXPECT_TRUE(
        std::ranges::none_of(nightly, [](const std::string& name) { return name.starts_with("index.damaged-"); }));
}

INSTANTIATE_TEST_SUITE_P(EveryForm, AnotherProjectDamaged,
    ::testing::Values(OtherProjectDamage { "index_of_another_version", "index.json", "newer", false },
        OtherProjectDamage { "index_a_folder", "index.json", "", true },
        OtherProjectDamage { "journal_cut_short", "pending.json",
            R"({"writes":[{"path":"Sources/x.bin","stage":".content-1234)", false },
        OtherProjectDamage { "journal_emptied", "pending.json", "", false },
        OtherProjectDamage { "journal_zeroed", "pending.json", "zeroed", false },
        OtherProjectDamage { "journal_a_folder", "pending.json", "", true }),
    [](const ::testing::TestParamInfo<OtherProjectDamage>& info) { return std::string(info.param.name); });

}
