// What killed writes left in the data folder is gone once the program has started, before it
// writes anything there.
#include "support/running_program.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace startup_sweep {

namespace fs = std::filesystem;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;

TEST(StartupSweep, TemporariesOfKilledWritesAreGoneAfterOneStart)
{
    TempFolder data;
    fs::path app_data = data.path() / "com.tarnell.ampora";
    struct Planted {
        fs::path path;
        bool swept;
    };
    const Planted planted[] = {
        { app_data / ".write-0f8e1c52-3b7a-4d21-9c4e-5a6b7c8d9e0f", true },
        { app_data / "Hourly" / ".tmpQ7x2Lm", true },
        // Names no write of ours makes stay.
        { app_data / ".write-notes", false },
        { app_data / "Hourly" / ".tmp-kept", false },
    };
    for (const auto& file : planted)
        write_file(file.path, R"({"version": 1})");
    write_file(app_data / "Hourly" / "2026-01-05.json", "{}");

    ampora::testing::RunningProgram program({ { "XDG_DATA_HOME", data.path().string() } });
    for (const auto& file : planted)
        EXPECT_EQ(fs::exists(file.path), !file.swept) << file.path;
    EXPECT_TRUE(fs::exists(app_data / "Hourly" / "2026-01-05.json"));
}

// Unpublished projects go at the start; the temporaries of killed day-index writes with the first
// library operation, which is the page's listing (its walk reads their folders anyway) or any other.
TEST(StartupSweep, UnpublishedProjectsGoAtTheStartAndDayIndexTemporariesWithTheFirstLibraryOperation)
{
    struct Case {
        const char* command;
        const char* arguments;
        int status;
    };
    const Case cases[] = {
        { "library_info", "{}", 200 },
        { "library_session", R"({"id":"disk-item-none"})", 400 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.command);
        TempFolder data;
        fs::path library = data.path() / "com.tarnell.ampora" / "Library";
        fs::path unpublished = library / ".new-project-0f8e1c52-3b7a-4d21-9c4e-5a6b7c8d9e0f";
        write_file(unpublished / ".pellam/nightly/index.json", "{}");
        fs::create_directories(unpublished / "Sources");
        fs::path capture = library / "European energy/Sources/Captures/2026-03-02T06-00-00.000000000Z";
        fs::path temporary = capture / ".write-0f8e1c52-3b7a-4d21-9c4e-5a6b7c8d9e0f";
        write_file(temporary, std::string(177, 'x'));
        write_file(capture / "Europe.json", "{}");

        ampora::testing::RunningProgram program({ { "XDG_DATA_HOME", data.path().string() } });
        EXPECT_FALSE(fs::exists(unpublished));
        auto reply = program.invoke_text(test.command, test.arguments);
        EXPECT_EQ(reply.status, test.status) << reply.body;
        EXPECT_FALSE(fs::exists(temporary));
        EXPECT_TRUE(fs::exists(capture / "Europe.json"));
    }
}

}
