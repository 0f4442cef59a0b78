/*
 * Exercises the engine commands through the real dispatcher. Each test builds a JSON or raw bytes
 * body and passes it to `invoke`, which dispatches a request whose reply slot fills a promise,
 * then waits on the matching future. The tests compare the written JSON and the exact error texts,
 * so a change in wording or key order fails them. One application serves all the calls.
 */
#include "app/dispatcher.h"
#include "engine/catalog.h"
#include "engine/record_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace json = ampora::json;
using namespace ampora::shell;

namespace {

// Drops events and channel messages, so an application can be built with no page behind it; the
// tests look at the reply alone.
class SilentLink : public PageLink {
public:
    void emit(std::optional<std::string_view>, std::string_view, const json::Value&) override { }
    void channel_message(const std::string&, uint64_t, const json::Value&) override { }
};

// Sends one request through the dispatcher and waits for its answer; `in_place` tells whether it
// was answered before the dispatcher returned.
Reply invoke(std::string command, InvokeBody payload, bool* in_place = nullptr)
{
    // Built on the first call and kept for the rest of the process. The last argument runs
    // whatever work it is handed at once, on the calling thread.
    static Application app({}, std::make_shared<SilentLink>(), [](std::function<void()> work) { work(); });
    // Shared with the reply slot, so the promise lives as long as the slot does, wherever the
    // request is moved.
    auto answer = std::make_shared<std::promise<Reply>>();
    auto answered = answer->get_future();
    Request request { std::move(command), "main", "page", std::move(payload),
        ReplySlot([answer](Reply reply) { answer->set_value(std::move(reply)); }) };
    EXPECT_EQ(quillon_lib::dispatch(app, std::move(request)), quillon_lib::Taken::Yes);
    // A zero wait only polls. It has to come before the long wait below, after which a pooled
    // command would be ready as well.
    if (in_place)
        *in_place = answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    EXPECT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return answered.get();
}

// The parse result is dereferenced unchecked, so the text must be valid JSON.
InvokeBody arguments(std::string_view text) { return InvokeBody { *json::read(text), {} }; }

}

TEST(EngineCommands, ReadCatalogAnswersTheSampleWorkspaceInPlace)
{
    bool in_place = false;
    Reply reply = invoke("read_catalog", arguments("{}"), &in_place);
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_TRUE(in_place);
    // These counts pin the sample catalogue; adding or removing a sample item means changing them
    // too.
    EXPECT_EQ(reply->value()["projects"].size(), 4u);
    EXPECT_EQ(reply->value()["items"].size(), 40u);
    EXPECT_EQ(reply->value()["citations"].size(), 14u);
    EXPECT_EQ(json::write(reply->value()), json::write(quillon_engine::write_catalog(*quillon_engine::CATALOG)));
}

TEST(EngineCommands, QueryWorkspaceAnswersTheTree)
{
    // The padded, upper-case search term still has to find three items under two projects.
    Reply reply
        = invoke("query_workspace", arguments(R"({"request":{"group":"project","openProjects":["transit","estuary"],
        "nest":"kind","search":"  SURVEY ","project":"","kind":"","status":"","favourites":false,"edits":{}}})"));
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(json::write(reply->value()),
        R"([{"key":"transit","branches":[{"key":"source","ids":["transit-s3"]}]},)"
        R"({"key":"estuary","branches":[{"key":"source","ids":["estuary-s1","estuary-s4"]}]}])");
}

TEST(EngineCommands, QueryWorkspaceRefusesABadRequest)
{
    struct Case {
        const char* arguments;
        const char* error;
    };
    // In order: no `request` key, a request lacking several fields of which only `search` is
    // reported, a null request, and a group name in the wrong case.
    const Case cases[] = {
        { "{}",
            "invalid args `request` for command `query_workspace`: command query_workspace missing required key "
            "request" },
        { R"({"request":{"group":"kind"}})",
            "invalid args `request` for command `query_workspace`: missing field `search`" },
        { R"({"request":null})",
            "invalid args `request` for command `query_workspace`: invalid type: null, expected struct Query" },
        { R"({"request":{"group":"Kind","search":"","project":"","kind":"","status":"","favourites":false,"edits":{}}})",
            "invalid args `request` for command `query_workspace`: unknown variant `Kind`, expected one of `project`, "
            "`kind`, `status`, `category`" },
    };
    for (auto& c : cases) {
        Reply reply = invoke("query_workspace", arguments(c.arguments));
        ASSERT_FALSE(reply) << c.arguments;
        EXPECT_EQ(reply.error().message, c.error);
    }
    // A raw body has no keys to look up, so it gets its own error rather than the missing-key one.
    Reply bytes = invoke("query_workspace", InvokeBody { Bytes { "raw" }, {} });
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message,
        "invalid args `request` for command `query_workspace`: command query_workspace expected a value for key "
        "request but the IPC call used a bytes payload");
}
