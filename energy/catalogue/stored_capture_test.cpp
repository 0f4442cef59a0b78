// Storing a capture as rows and reading stored and cited captures back.
#include "energy/catalogue/stored_capture.h"

#include "energy/records/snapshot_json.h"
#include "tests/support/energy_library.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace quillon_lib::library::energy {
namespace {

namespace fs = std::filesystem;
using library::testing::read_file;
using library::testing::write_file;
using testing::capture;
using testing::EnergyLibrary;

// Checks that a capture is stored as rows and files, and that stored and cited captures are read
// back only when they are what they claim to be. Each test builds an EnergyLibrary, hands its
// current snapshot to add_capture, and compares the returned paths with the files under
// Sources/Captures. The later tests change a file behind the library's back, between or during the
// library's own steps. The key joins the requested day to the capture instant in UTC, so a test
// that looks a capture up by it must store one dated 2026-03-01 and taken at 06:00Z on 2026-03-02.
const std::string key = "day-2026-03-01-2026-03-02T06-00-00.000000000Z";
const std::string capture_id = "disk-item-energy-capture-" + key;

TEST(StoredCapture, TheProjectIsMadeOnceAndFoundAgainByItsCaptures)
{
    // The fixture already has its project, so the call below is a second one: the same id and a
    // project count of one show that nothing was added.
    EnergyLibrary energy;
    auto again = project_library(energy.library());
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(again->project, energy.project());
    EXPECT_EQ(again->snapshot.projects.size(), 1u);
}

TEST(StoredCapture, StoresTheCaptureItsCountriesAndTheChatAsOneBatch)
{
    EnergyLibrary energy;
    // 07:00 at +01:00 is 06:00 UTC, which is why this capture lands under a key ending in
    // T06-00-00.000000000Z while capturedAt keeps the text with its offset.
    auto dated = capture("2026-03-02T07:00:00+01:00", "2026-03-01");
    std::vector<std::string> indexed;
    // Records each call, so that the single expected element proves the indexer ran once for the
    // whole batch, with the Europe item and not with the country items.
    DayIndexer index = [&](const files::Dir&, std::string_view id, const files::Status&, std::string_view,
                           const energy_snapshot::EnergySnapshot& stored) -> ampora::Result<void> {
        indexed.push_back(std::string(id) + " " + stored.capturedAt);
        return {};
    };
    auto after = add_capture(energy.library(), energy.project(), energy.snapshot(), dated, ChatRow::With, index);
    ASSERT_TRUE(after) << after.error().message;
    EXPECT_EQ(after->paths.at(capture_id), "Sources/Captures/" + key + "/Europe.json");
    EXPECT_EQ(after->paths.at("disk-item-energy-country-" + key + "-FR"), "Sources/Captures/" + key + "/FR.json");
    EXPECT_TRUE(after->paths.contains("disk-item-energy-chat"));
    EXPECT_EQ(indexed, std::vector<std::string> { capture_id + " 2026-03-02T07:00:00+01:00" });

    fs::path folder = energy.folder() / "Sources/Captures" / key;
    EXPECT_EQ(read_file(folder / "Europe.json"), energy_snapshot::write_snapshot(dated, ampora::json::Layout::Pretty));
    std::string de = read_file(folder / "DE.json");
    EXPECT_EQ(de, ampora::testing::golden("energy/catalogue/golden/dated_country.json", de));
    // A country without readings of its own has no readings key.
    EXPECT_EQ(read_file(folder / "FR.json").find("supplementalReadings"), std::string::npos);

    auto latest = capture("2026-03-02T08:00:00Z");
    // Continues from the snapshot the first call returned, which already lists the chat, hence
    // ChatRow::Without. This capture has no requested day, so its folder has no day- prefix and
    // its country files leave out the keys checked below. The indexer is empty here.
    ASSERT_TRUE(add_capture(energy.library(), energy.project(), *after, latest, ChatRow::Without, {}));
    std::string plain = read_file(energy.folder() / "Sources/Captures/2026-03-02T08-00-00.000000000Z/DE.json");
    EXPECT_EQ(plain.find("requestedDay"), std::string::npos);
    EXPECT_EQ(plain.find("feedResults"), std::string::npos);
}

TEST(StoredCapture, ReadsBackOnlyTheCaptureTheItemNames)
{
    EnergyLibrary energy;
    auto one = add_capture(energy.library(), energy.project(), energy.snapshot(),
        capture("2026-03-02T06:00:00Z", "2026-03-01"), ChatRow::Without, {});
    ASSERT_TRUE(one);
    auto project = project_dir(energy.library(), energy.project());
    ASSERT_TRUE(project);
    auto read = read_capture(*project, one->paths, capture_id);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->requestedDay, "2026-03-01");
    // No path is listed under this id.
    EXPECT_EQ(
        read_capture(*project, one->paths, "disk-item-energy-capture-x").error().message, "Unknown stored capture");

    // Europe.json replaced by another capture's.
    write_file(energy.folder() / "Sources/Captures" / key / "Europe.json",
        energy_snapshot::write_snapshot(capture("2026-03-02T06:00:01Z"), ampora::json::Layout::Pretty));
    // The replacement is valid JSON, but it was taken one second later and has no requested day,
    // so the identity worked out from its content no longer agrees with the id it is stored under.
    EXPECT_EQ(read_capture(*project, one->paths, capture_id).error().message,
        "The capture's identity does not match its stored metadata");
}

TEST(StoredCapture, ACitedCaptureIsReadOnlyFromTheCitingProject)
{
    EnergyLibrary energy;
    ASSERT_TRUE(add_capture(energy.library(), energy.project(), energy.snapshot(),
        capture("2026-03-02T06:00:00Z", "2026-03-01"), ChatRow::Without, {}));
    // Citing takes two steps: cited_file finds and opens the file, and read_cited_file takes the
    // opened file over by move. The size test below changes the file between the two.
    auto opened = cited_file(energy.library(), energy.project(), capture_id);
    ASSERT_TRUE(opened) << opened.error().message;
    auto read = read_cited_file(std::move(*opened), capture_id);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->capturedAt, "2026-03-02T06:00:00Z");

    energy.library_folder().add_project("Notes");
    auto notes = energy.library().create("Report", "blue");
    ASSERT_TRUE(notes);
    std::string other;
    // create answers with the whole library, so the new project's id is looked up by its name.
    for (const auto& project : notes->projects) {
        if (project.name == "Report")
            other = project.id;
    }
    EXPECT_EQ(cited_file(energy.library(), other, capture_id).error().message,
        "The cited snapshot belongs to a different project.");
    // A country item is refused by the kind of its id, before it matters whether such an item
    // exists.
    EXPECT_EQ(cited_file(energy.library(), energy.project(), "disk-item-energy-country-x").error().message,
        "Expected a saved Europe snapshot.");
}

TEST(StoredCapture, ACitedFileOverTheLimitOrGrowingWhileReadIsRefused)
{
    EnergyLibrary energy;
    ASSERT_TRUE(add_capture(energy.library(), energy.project(), energy.snapshot(),
        capture("2026-03-02T06:00:00Z", "2026-03-01"), ChatRow::Without, {}));
    fs::path file = energy.folder() / "Sources/Captures" / key / "Europe.json";
    {
        // Another program appends spaces, which keep the JSON valid, while the file is read: at
        // least one of the reads must see it change.
        std::ofstream(file, std::ios::app) << std::string(8 << 20, ' ');
        // Atomic because the appender reads it while this thread sets it. The 8 MiB of spaces
        // written above makes each read last longer, which gives an append more time to fall
        // inside it.
        std::atomic<bool> done = false;
        std::thread appender([&] {
            std::ofstream out(file, std::ios::app);
            while (!done) {
                // Flushed after each space, so the file itself grows steadily instead of the text
                // gathering in the stream's buffer.
                out << ' ' << std::flush;
            }
        });
        bool seen = false;
        // Whether an append falls inside a given read is a matter of timing, so up to 200 reads
        // are tried and the first refusal ends the loop. The file is opened anew each time because
        // the read consumes it.
        for (int attempt = 0; attempt < 200 && !seen; ++attempt) {
            auto opened = cited_file(energy.library(), energy.project(), capture_id);
            ASSERT_TRUE(opened) << opened.error().message;
            auto read = read_cited_file(std::move(*opened), capture_id);
            seen = !read && read.error().message == "The cited snapshot changed while it was being read.";
        }
        // Set before the join, which would otherwise wait for a loop that does not end.
        done = true;
        appender.join();
        EXPECT_TRUE(seen);
    }
    auto opened = cited_file(energy.library(), energy.project(), capture_id);
    ASSERT_TRUE(opened);
    // One byte more than 256 MiB (268,435,456). The file was opened at its smaller size, so the
    // refusal has to come from the read and not from cited_file.
    fs::resize_file(file, 268'435'457);
    EXPECT_EQ(read_cited_file(std::move(*opened), capture_id).error().message,
        "The cited snapshot exceeds the supported size.");
}

}
}
