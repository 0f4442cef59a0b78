// End to end: a library_info repeat by a page that holds the listing's text, over real HTTP.
#include "support/running_program.h"
#include "tests/support/program_replies.h"

#include "tests/support/library_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using ampora::testing::answered;
using ampora::testing::HttpReply;
using ampora::testing::RunningProgram;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;

class LibraryInfoUnchanged : public ::testing::Test {
protected:
    // Each start with a cache folder of its own, unless the starts keep one between them.
    std::map<std::string, std::string> environment() const
    {
        std::map<std::string, std::string> values { { "XDG_DATA_HOME", m_data.path().string() } };
        if (m_cache_kept)
            values.emplace("XDG_CACHE_HOME", m_cache.path().string());
        return values;
    }
    fs::path library() const { return m_data.path() / "com.tarnell.ampora/Library"; }

    static HttpReply info(const RunningProgram& program, const std::string& if_none_match = {})
    {
        std::map<std::string, std::string> headers;
        if (!if_none_match.empty())
            headers.emplace("If-None-Match", if_none_match);
        return program.invoke("library_info", ampora::json::Value::object(), std::move(headers));
    }

    static std::string tag(const HttpReply& reply)
    {
        auto found = reply.headers.find("ETag");
        return found == reply.headers.end() ? std::string() : found->second;
    }

    // The listing a start kept in the cache folder for the next one.
    std::optional<fs::path> kept_listing() const
    {
        const fs::path folder = m_cache.path() / "com.tarnell.ampora/library-listings";
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder, ignored)) {
            if (entry.path().filename().string().starts_with("library-listing-"))
                return entry.path();
        }
        return std::nullopt;
    }

    // Waits for the program to write its listing into the cache folder, which it does once idle,
    // replacing the file the last one was in.
    void wait_for_kept_listing(std::optional<uint64_t> replaced) const
    {
        for (int waited = 0; waited < 10'000; waited += 20) {
            if (auto kept = kept_listing()) {
                struct stat status { };
                if (::stat(kept->c_str(), &status) == 0 && (!replaced || status.st_ino != *replaced))
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << "no listing was kept in the cache folder";
    }

    std::optional<uint64_t> kept_inode() const
    {
        auto kept = kept_listing();
        struct stat status { };
        if (!kept || ::stat(kept->c_str(), &status) != 0)
            return std::nullopt;
        return status.st_ino;
    }

    // Starts the program on a library, changes it while no program runs, and checks after each
    // change whether the tag of the text an earlier start gave still stands.
    void check_earlier_tags_stand();

    TempFolder m_data;
    TempFolder m_cache;
    bool m_cache_kept = false;
};

TEST_F(LibraryInfoUnchanged, OnlyTheTagOfTheCurrentTextIsAnsweredUnchanged)
{
    std::string other_library;
    {
        // The library as an earlier run listed it, before a file was added.
        RunningProgram earlier(environment());
        answered(earlier, "library_create_project", { { "name", "Grid" }, { "color", "green" } });
        other_library = tag(info(earlier));
        earlier.stop();
    }
    RunningProgram program(environment());
    write_file(library() / "Grid/Sources/plan.md", "plan");
    HttpReply first = info(program);
    ASSERT_EQ(first.status, 200);
    ASSERT_FALSE(tag(first).empty());
    ASSERT_NE(tag(first), other_library);
    EXPECT_EQ(first.json()["projects"].size(), 1u);

    std::string held = tag(first);
    std::string older;
    struct Step {
        const char* label;
        std::function<void()> before;
        std::function<std::string()> offered;
        int status;
    };
    const Step steps[] = {
        { "the same text", [] {}, [&] { return held; }, 304 },
        { "asked again", [] {}, [&] { return held; }, 304 },
        { "one of a list, weak", [] {}, [&] { return "\"x-1\", W/" + held; }, 304 },
        { "no tag", [] {}, [] { return std::string(); }, 200 },
        { "a tag of another library", [] {}, [&] { return other_library; }, 200 },
        { "any text", [] {}, [] { return std::string("*"); }, 200 },
        { "a file changed outside", [&] { write_file(library() / "Grid/Sources/plan.md", "plan, longer"); },
            [&] { return held; }, 200 },
        { "after a change command",
            [&] {
                answered(program, "library_create_project", { { "name", "Flows" }, { "color", "blue" } });
            },
            [&] { return held; }, 200 },
        { "an older text", [] {}, [&] { return older; }, 200 },
        { "the newest text", [] {}, [&] { return held; }, 304 },
    };
    std::string body = first.body;
    for (const Step& step : steps) {
        step.before();
        HttpReply reply = info(program, step.offered());
        EXPECT_EQ(reply.status, step.status) << step.label;
        ASSERT_FALSE(tag(reply).empty()) << step.label;
        if (reply.status == 304) {
            EXPECT_EQ(reply.body, "") << step.label;
            EXPECT_EQ(tag(reply), held) << step.label;
            continue;
        }
        // A full reply is the whole listing as it is now, under the tag of that text.
        ASSERT_TRUE(reply.json().is_object()) << step.label;
        EXPECT_EQ(reply.body == body, tag(reply) == held) << step.label;
        if (tag(reply) != held) {
            older = held;
            held = tag(reply);
            body = reply.body;
        }
    }
    EXPECT_NE(body.find("plan, longer"), std::string::npos);
    EXPECT_EQ(ampora::json::read(body)->at("projects").size(), 2u);
}

TEST_F(LibraryInfoUnchanged, TheTagOfAnEarlierRunStandsWhileTheLibraryIsUnchanged)
{
    for (bool cache_kept : { false, true }) {
        SCOPED_TRACE(cache_kept ? "the cache folder kept between starts" : "a cache folder of its own each start");
        m_cache_kept = cache_kept;
        fs::remove_all(library());
        check_earlier_tags_stand();
    }
}

void LibraryInfoUnchanged::check_earlier_tags_stand()
{
    {
        RunningProgram setup(environment());
        answered(setup, "library_create_project", { { "name", "Grid" }, { "color", "green" } });
        setup.stop();
    }
    write_file(library() / "Grid/Sources/plan.md", "plan");
    std::string held;
    std::string body;
    {
        RunningProgram earlier(environment());
        HttpReply first = info(earlier);
        ASSERT_EQ(first.status, 200);
        held = tag(first);
        body = first.body;
        if (m_cache_kept)
            wait_for_kept_listing(std::nullopt);
        earlier.stop();
    }
    // What happens to the library while no program runs, and whether the earlier run's text still stands.
    struct Step {
        const char* label;
        std::function<void()> change;
        bool stands;
    };
    const Step steps[] = {
        { "nothing", [] {}, true },
        { "a file's bytes changed, same length", [&] { write_file(library() / "Grid/Sources/plan.md", "plot"); },
            false },
        { "a file's bytes changed, longer", [&] { write_file(library() / "Grid/Sources/plan.md", "plot, longer"); },
            false },
        { "a file added", [&] { write_file(library() / "Grid/Sources/notes.md", "notes"); }, false },
        { "a file removed", [&] { fs::remove(library() / "Grid/Sources/notes.md"); }, false },
        { "nothing again", [] {}, true },
        // A cache file that is not whole is never read as a listing.
        { "the kept listing cut short",
            [&] {
                if (auto kept = kept_listing())
                    fs::resize_file(*kept, fs::file_size(*kept) / 2);
            },
            true },
        { "the kept listing gone",
            [&] {
                if (auto kept = kept_listing())
                    fs::remove(*kept);
            },
            true },
    };
    for (const Step& step : steps) {
        step.change();
        const auto kept_before = kept_inode();
        RunningProgram program(environment());
        HttpReply reply = info(program, held);
        EXPECT_EQ(reply.status, step.stands ? 304 : 200) << step.label;
        if (reply.status == 304) {
            EXPECT_EQ(tag(reply), held) << step.label;
            // The text the page kept is the one a full reply would send now.
            EXPECT_EQ(info(program).body, body) << step.label;
        } else {
            ASSERT_NE(tag(reply), held) << step.label;
            EXPECT_NE(reply.body, body) << step.label;
            held = tag(reply);
            body = reply.body;
            if (m_cache_kept)
                wait_for_kept_listing(kept_before);
        }
        program.stop();
    }
    EXPECT_NE(body.find("plot, longer"), std::string::npos);
}

}
