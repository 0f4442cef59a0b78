// End to end: the snapshot commands through the real program over its loopback transport.
#include "support/running_program.h"
#include "tests/support/program_replies.h"

#include "library/store/index.h"
#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using ampora::testing::RunningProgram;

const std::string bundled = "disk-item-energy-capture-2026-12-02T17-00-18.182000000Z";

class EnergyCatalogue : public ::testing::Test {
protected:
    Value ok(const std::string& command, const Value& arguments = Value::object())
    {
        return ampora::testing::answered(m_program, command, arguments);
    }

    std::string refused(const std::string& command, const Value& arguments)
    {
        return ampora::testing::refused(m_program, command, arguments);
    }

    fs::path energy() const { return fs::canonical(m_program.app_data()) / "Library/European energy"; }

    RunningProgram m_program;
};

TEST_F(EnergyCatalogue, AnEmptyLibraryShowsTheBuiltInSnapshotStoredOnce)
{
    Value workspace = ok("energy_workspace");
    EXPECT_EQ(workspace["captureId"], bundled);
    EXPECT_EQ(workspace["countryItems"].size(), 32u);
    EXPECT_EQ(workspace["snapshot"]["capturedAt"], "2026-12-02T17:00:18.182Z");
    std::vector<std::string> keys;
    for (auto it = workspace.begin(); it != workspace.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string> { "projectId", "captureId", "snapshot", "countryItems" }));
    // The store left the project's index as its own text and no journal behind.
    const fs::path nightly = energy() / ".pellam/nightly";
    const std::string index_file = quillon_lib::library::testing::read_file(nightly / "index.json");
    auto index = quillon_lib::library::store::parse_index(index_file);
    ASSERT_TRUE(index) << index.error().message;
    EXPECT_EQ(quillon_lib::library::store::index_text(*index), index_file);
    EXPECT_FALSE(fs::exists(nightly / "pending.json"));

    EXPECT_EQ(ok("energy_workspace"), workspace);
    Value list = ok("list_energy_snapshots");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["id"], bundled);
    EXPECT_EQ(list[0]["bundled"], true);
    EXPECT_EQ(list[0]["boardDay"], "2026-12-01");
    EXPECT_EQ(list[0]["coverage"], "partial");

    Value opened = ok("open_energy_snapshot", { { "id", bundled } });
    EXPECT_EQ(opened["captureId"], bundled);
    Value cited = ok("read_cited_energy_snapshot", { { "project", workspace["projectId"] }, { "id", bundled } });
    EXPECT_EQ(cited["capturedAt"], "2026-12-02T17:00:18.182Z");
}

TEST_F(EnergyCatalogue, ArchiveAndDeleteAnswerTheListOrTheirRefusal)
{
    Value workspace = ok("energy_workspace");
    Value archived = ok("set_energy_snapshot_archived", { { "id", bundled }, { "archived", true } });
    EXPECT_EQ(archived[0]["archived"], true);
    Value restored
        = ok("set_energy_snapshots_archived", { { "ids", Value::array({ bundled }) }, { "archived", false } });
    EXPECT_EQ(restored[0]["archived"], false);
    EXPECT_EQ(ok("set_energy_snapshots_archived", { { "ids", Value::array() }, { "archived", false } }).size(), 1u);

    EXPECT_EQ(
        refused("set_energy_snapshot_archived", { { "id", "2026-12-02T17-00-18.182000000Z" }, { "archived", true } }),
        "Unknown stored energy snapshot");
    EXPECT_NE(refused("set_energy_snapshot_archived", { { "id", bundled }, { "archived", "true" } }), "");
    EXPECT_EQ(refused("delete_energy_snapshots", { { "ids", Value::array() }, { "activeId", bundled } }),
        "Choose a saved snapshot.");
    EXPECT_EQ(refused("delete_energy_snapshots", { { "ids", Value::array({ bundled }) }, { "activeId", bundled } }),
        "Open a different snapshot before deleting this one.");
    EXPECT_EQ(refused("delete_energy_snapshots",
                  { { "ids", Value::array({ bundled }) }, { "activeId", "disk-item-energy-capture-x" } }),
        "The open snapshot changed. Reopen Snapshots and try again.");
    EXPECT_EQ(refused("read_cited_energy_snapshot", { { "project", workspace["projectId"] }, { "id", "x" } }),
        "Expected a saved Europe snapshot.");
    EXPECT_EQ(refused("open_energy_snapshot", { { "id", "disk-item-energy-capture-2026-01-01T00-00-00Z" } }),
        "Unknown stored energy snapshot");
    // A missing argument ends the command before any library work.
    std::string missing = refused("delete_energy_snapshots", { { "ids", Value::array({ bundled }) } });
    EXPECT_NE(missing.find("activeId"), std::string::npos) << missing;
    EXPECT_TRUE(fs::exists(energy() / "Sources/Captures/2026-12-02T17-00-18.182000000Z/Europe.json"));
    EXPECT_EQ(ok("list_energy_snapshots").size(), 1u);
}

}
