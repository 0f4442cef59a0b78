// End to end: a library_info repeat by a page that holds the listing's text, over real HTTP.
#include "support/running_program.h"
#include "tests/support/program_replies.h"

#include "tests/support/library_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using ampora::testing::answered;
using ampora::testing::HttpReply;
using ampora::testing::RunningProgram;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;

class LibraryInfoUnchanged : public ::testing::Test {
protected:
    std::map<std::string, std::string> environment() const { return { { "XDG_DATA_HOME", m_data.path().string() } }; }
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

    TempFolder m_data;
};

TEST_F(LibraryInfoUnchanged, OnlyTheTagOfTheCurrentTextIsAnsweredUnchanged)
{
    std::string other_library;
    {
        // The same library in an earlier run: its first text has the same place in its own count.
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
        { "a tag of another run", [] {}, [&] { return other_library; }, 200 },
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

}
