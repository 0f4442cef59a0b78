// Tests of the request router: the shared table, the window transport's callers, and the shape
// of its answers.
#include "platform/shell/request_router.h"

#include "platform/shell/asset_table.h"
#include "tests/support/router_cases.h"

#include <gtest/gtest.h>

using namespace ampora;
using namespace ampora::shell;
using namespace ampora::testing;

namespace {

constexpr uint16_t port = 17458;

// Runs one request through both steps as a transport would; the answer, or nothing when the
// request became a call.
std::optional<Response> run(const RequestRouter& router, const RequestHead& head, Readiness readiness, std::string body,
    BodyRead read, std::optional<Request>* made = nullptr)
{
    auto decision = router.route(head, readiness);
    if (auto* answer = std::get_if<Response>(&decision))
        return *answer;
    // None of these tests asks for an event socket, so anything but a refusal or an asset must be
    // a plan to read a body.
    EXPECT_TRUE(std::holds_alternative<ReadBody>(decision));
    ReadBody plan = std::get<ReadBody>(decision);
    // Plays the part of a transport that stops reading at the limit. It overrides the ending the
    // test passed in, so an over-long body counts as too large even if it was also cut short.
    if (body.size() > plan.limit)
        read = BodyRead::TooLarge;
    auto call = router.call(std::move(plan), std::move(body), read);
    if (auto* answer = std::get_if<Response>(&call))
        return *answer;
    // Filled only when a request was made; after a refusal the caller's value is left as it was.
    if (made)
        *made = std::move(std::get<Request>(call));
    return std::nullopt;
}

}

// Each case states either that the request becomes a call or which status and opening words refuse
// or answer it. One router serves the whole table, as route and call are const and keep nothing
// between requests.
TEST(RequestRouter, AnswersTheTableOfRequests)
{
    RequestRouter router = RequestRouter::loopback(port, std::string(table_token), table_body_rule);
    for (const RouterCase& c : router_cases()) {
        RequestHead head { c.method, c.target, with_port(c.host, port), {}, {} };
        if (auto bearer = authorization(c.token))
            head.headers["authorization"] = *bearer;
        if (c.origin)
            head.headers["origin"] = with_port(*c.origin, port);
        // Declares the full length even when only half is sent, as a dropped connection would
        // look. The head is then judged alike in both cases, and only the Broken ending makes the
        // difference.
        head.headers["content-length"] = std::to_string(c.body.size());
        std::string body = c.sent == Sent::Half ? c.body.substr(0, c.body.size() / 2) : c.body;
        std::optional<Request> made;
        auto answer
            = run(router, head, c.readiness, body, c.sent == Sent::Half ? BodyRead::Broken : BodyRead::Whole, &made);
        if (c.runs) {
            // Reading the answer in the message is sound: the streamed part is evaluated only when
            // the expectation fails, and then an answer exists.
            EXPECT_FALSE(answer) << c.label << ": " << answer->status << " " << answer->body_text();
            continue;
        }
        ASSERT_TRUE(answer) << c.label;
        EXPECT_EQ(answer->status, c.status) << c.label << ": " << answer->body_text();
        // Only the start is compared, so a case can give the fixed opening of a longer text.
        EXPECT_TRUE(answer->body_text().starts_with(c.text)) << c.label << ": " << answer->body_text();
    }
}

// Follows one loopback call from its headers to the finished request, then repeats it with the
// window header gone and the body empty to reach both defaults.
TEST(RequestRouter, ACallCarriesItsWindowPageAndHeadersButNoCredentials)
{
    RequestRouter router = RequestRouter::loopback(port, "t");
    RequestHead head { "POST", "/invoke/echo", "127.0.0.1:17458",
        { { "authorization", "Bearer t" }, { "cookie", "a=b" }, { "x-ampora-window", "pane-chat" },
            { "x-ampora-page", "p1" }, { "x-workbook-name", "a.xlsx" } },
        {} };
    std::optional<Request> made;
    ASSERT_FALSE(run(router, head, Readiness::Ready, R"({"b":1})", BodyRead::Whole, &made));
    EXPECT_EQ(made->command, "echo");
    EXPECT_EQ(made->window, "pane-chat");
    EXPECT_EQ(made->page, "p1");
    EXPECT_EQ(json::write(made->payload.arguments()), R"({"b":1})");
    EXPECT_FALSE(made->payload.headers.contains("authorization"));
    EXPECT_FALSE(made->payload.headers.contains("cookie"));
    EXPECT_EQ(made->payload.headers.at("x-workbook-name"), "a.xlsx");

    // Only this header goes; the token stays, so the second run still passes the caller check. The
    // label must fall back to "main" and the empty body must read as {}.
    head.headers.erase("x-ampora-window");
    ASSERT_FALSE(run(router, head, Readiness::Ready, "", BodyRead::Whole, &made));
    EXPECT_EQ(made->window, "main");
    EXPECT_EQ(json::write(made->payload.arguments()), "{}");
}

// Every case sends the same command and differs in host, origin, window label or method, so each
// refusal can be put down to one of them.
TEST(RequestRouter, TheWindowTransportTrustsOnlyItsOwnWebViews)
{
    RequestRouter router = RequestRouter::window();
    struct Case {
        const char* label;
        std::string host;
        std::optional<std::string> origin;
        std::string window;
        std::string method;
        // Zero is no HTTP status here; it marks a case that must become a call.
        int status;
        std::string text;
    };
    const Case cases[] = {
        { "from the main window", "localhost", std::nullopt, "main", "POST", 0, "" },
        { "with our own origin", "localhost", "ampora://localhost", "pane-chat", "POST", 0, "" },
        { "from a sandboxed frame", "localhost", "null", "main", "POST", 403,
            "Requests from other sites are refused." },
        { "from another site", "localhost", "https://evil.example", "main", "POST", 403,
            "Requests from other sites are refused." },
        { "to another host", "elsewhere", std::nullopt, "main", "POST", 403, "This address is not served." },
        { "from no window of ours", "localhost", std::nullopt, "", "POST", 403,
            "Only the program's own windows may send commands." },
        { "by GET", "localhost", std::nullopt, "main", "GET", 405, "Commands are sent with POST." },
    };
    for (const Case& c : cases) {
        RequestHead head { c.method, "/invoke/echo", c.host, {}, c.window };
        if (c.origin)
            head.headers["origin"] = *c.origin;
        // The page's claim about its window counts for nothing here.
        head.headers["x-ampora-window"] = "reader-x";
        std::optional<Request> made;
        auto answer = run(router, head, Readiness::Ready, "{}", BodyRead::Whole, &made);
        if (c.status == 0) {
            ASSERT_FALSE(answer) << c.label << ": " << answer->body_text();
            // Both fields must equal the label in the head: the claimed "reader-x" must not show
            // up in either.
            EXPECT_EQ(made->window, c.window) << c.label;
            EXPECT_EQ(made->page, c.window) << c.label;
            continue;
        }
        ASSERT_TRUE(answer) << c.label;
        EXPECT_EQ(answer->status, c.status) << c.label;
        EXPECT_EQ(answer->body_text(), c.text) << c.label;
    }
    // This head passes the host, method and window checks, so the 503 can only come from the
    // readiness test.
    RequestHead starting { "POST", "/invoke/echo", "localhost", {}, "main" };
    EXPECT_EQ(run(router, starting, Readiness::Starting, "{}", BodyRead::Whole)->status, 503);
}

TEST(RequestRouter, AssetsAndAnswersCarryTheSameHeadersOnBothTransports)
{
    // Each router meets both hosts, so of the four pairs two match and two are refused. Starting
    // is passed on purpose: pages must load before commands are ready.
    for (const RequestRouter& router : { RequestRouter::loopback(port, "t"), RequestRouter::window() }) {
        for (std::string host : { "127.0.0.1:17458", "localhost" }) {
            auto decision = router.route({ "GET", "/", host, {}, {} }, Readiness::Starting);
            auto* page = std::get_if<Response>(&decision);
            ASSERT_TRUE(page);
            // The host belongs to the other transport, which is a correct refusal and has no asset
            // headers to compare.
            if (page->status == 403)
                continue;
            EXPECT_EQ(page->status, 200);
            EXPECT_EQ(page->body_text(), *find_asset("/index.html"));
            // The lower-case name here and the mixed-case names below also check that
            // Response::header ignores case.
            EXPECT_EQ(page->header("content-type"), "text/html; charset=utf-8");
            EXPECT_EQ(page->header("Cache-Control"), "no-cache");
            EXPECT_EQ(page->header("X-Content-Type-Options"), "nosniff");
        }
    }
    // Only the text is given, so the tag is empty and freshness keeps its default of Changed. That
    // must yield a 200 with no ETag, which header() reports as an empty string.
    auto answer = RequestRouter::answer(AnswerText { std::make_shared<const std::string>("null") });
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("Content-Type"), "application/json");
    EXPECT_EQ(answer.header("ETag"), "");
    auto failed = RequestRouter::answer(std::unexpected(Error { "Command x not found" }));
    EXPECT_EQ(failed.status, 400);
    EXPECT_EQ(failed.body_text(), "Command x not found");
    EXPECT_EQ(failed.header("Content-Type"), "text/plain; charset=utf-8");
}

// The same body goes to two commands, and only the one whose rule names the path may get binary
// data.
TEST(RequestRouter, ACommandsByteArraysAreReadAsBytes)
{
    auto rule = [](std::string_view command) {
        // The path reaches "bytes" in each element of "rows". The limit of 1024 is far above the
        // length of the body, so size plays no part.
        return command == "store" ? BodyRule { 1024, { { "rows", "*", "bytes" } } } : BodyRule {};
    };
    RequestRouter router = RequestRouter::loopback(port, "t", rule);
    const std::string body = R"({"rows":[{"bytes":[1,2,255]}],"size":[1,2]})";
    for (const char* command : { "store", "other" }) {
        RequestHead head { "POST", std::string("/invoke/") + command, "127.0.0.1:17458",
            { { "authorization", "Bearer t" } }, {} };
        std::optional<Request> made;
        ASSERT_FALSE(run(router, head, Readiness::Ready, body, BodyRead::Whole, &made));
        const json::Value& arguments = made->payload.arguments();
        EXPECT_EQ(arguments["rows"][0]["bytes"].is_binary(), std::string_view(command) == "store") << command;
        // "size" also holds small numbers but is on no path, so it must stay an ordinary array for
        // both commands.
        EXPECT_TRUE(arguments["size"].is_array());
    }
}
