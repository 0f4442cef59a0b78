// The hourly day, the generation context and both reading histories asked of the running program
// over the loopback transport, against the fake data proxy, a fake public power service and a real
// library.
#include "energy/catalogue/energy_project.h"
#include "energy/hourly/board_fixture.h"
#include "tests/fakes/data_proxy.h"
#include "tests/support/capture_generator.h"
#include "tests/support/running_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
namespace json = ampora::json;
using ampora::fakes::DataProxy;
using ampora::fakes::LoopbackHttp;
using ampora::testing::RunningProgram;

const std::string board_day = "2026-01-05";

// The proxy's request count tells where an answer came from: it goes to 1 with the first call and
// stays there for the second, which must then come from the saved day file.
TEST(HourlyProgram, FetchesABoardOnceAndAnswersFromTheDayFile)
{
    const std::string hourly_day = "2026-03-14";
    DataProxy proxy(hourly_day);
    // The fake answers this exact path and query. The load of 6200.5 is an unusual number that can
    // be looked for in the reply.
    proxy.answer("entsoe/board?date=" + hourly_day,
        { 200, json::write(quillon_lib::energy_hourly::testing::one_zone_board(hourly_day, 6200.5)) });
    RunningProgram program({ { "AMPORA_PROXY_BASE", proxy.base() } });
    auto first = program.invoke("energy_hourly_day", { { "day", hourly_day }, { "refresh", false } });
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(proxy.seen().size(), 1u);
    EXPECT_EQ(proxy.seen().at(0).path, "/api/entsoe/board?date=" + hourly_day);
    EXPECT_NE(first.body.find("6200.5"), std::string::npos) << first.body;
    EXPECT_TRUE(fs::exists(program.app_data() / "Hourly" / (hourly_day + ".json")));
    auto second = program.invoke("energy_hourly_day", { { "day", hourly_day }, { "refresh", false } });
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, first.body);
    EXPECT_EQ(proxy.seen().size(), 1u);
}

TEST(GenerationContextProgram, AnswersTheServicesRecordUnchanged)
{
    LoopbackHttp service;
    // The time stamp is midnight UTC at the start of board_day. The reply is compared with this
    // whole text, so reordering or reformatting the record would fail the test.
    const std::string record = R"({"unix_seconds":[1767571200],"production_types":[{"name":"Solar","data":[1.5]}]})";
    // The day is asked for from its first to its last second in UTC, with the colons of the times
    // percent-encoded.
    service.answer(
        "/v2/public_power?country=de&start=" + board_day + "T00%3A00%3A00Z&end=" + board_day + "T23%3A59%3A59Z",
        { 200, record });
    RunningProgram program({ { "AMPORA_PUBLIC_POWER_BASE", service.url("") } });
    auto reply = program.invoke("request_generation_context", { { "country", "de" }, { "day", board_day } });
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.body, record);
    auto refused = program.invoke("request_generation_context", { { "country", "eu" }, { "day", board_day } });
    EXPECT_EQ(refused.body, "Choose a supported country.");
}

TEST(SavedHistoryProgram, AnswersSlicesFromTheLibrarysCaptures)
{
    RunningProgram program;
    {
        // Opened in the same folder the running program uses, and inside a block so that this
        // instance is gone before the program is asked.
        quillon_lib::library::store::Library library(program.app_data() / "Library");
        fs::create_directories(library.root());
        auto project = quillon_lib::library::energy::project_library(library).value().project;
        // Two captures fall in March and one in June, so the request for March must answer two
        // slices, the older one first.
        for (const char* captured : { "2024-03-05", "2024-03-20", "2024-06-01" })
            quillon_lib::energy_snapshot::testing::store_capture(
                library, project, quillon_lib::energy_snapshot::testing::generated_capture(captured));
    }
    auto reply = program.invoke("saved_reading_history",
        { { "scope", "zone" }, { "place", "Z0" }, { "from", "2024-03-01" }, { "to", "2024-03-31" } });
    ASSERT_EQ(reply.status, 200) << reply.body;
    auto answer = json::read(reply.body).value();
    ASSERT_EQ(answer["slices"].size(), 2u);
    EXPECT_EQ(answer["slices"][0]["capturedAt"], "2024-03-05T12:00:00.000000000Z");
    EXPECT_EQ(answer["slices"][1]["boardRow"]["code"], "Z0");
    EXPECT_EQ(answer["skipped"], 0);

    // Both end days count: 1 March to 30 May 2024 is 31 + 30 + 30 = 91 days, one over the limit.
    // The other cases break the date format or the place.
    const std::pair<json::Value, std::string> refusals[] = {
        { { { "scope", "zone" }, { "place", "Z0" }, { "from", "2024-03-01" }, { "to", "2024-05-30" } },
            "Choose a period of 1 to 90 days." },
        { { { "scope", "zone" }, { "place", "Z0" }, { "from", "2024/03/01" }, { "to", "2024-03-30" } },
            "Enter a calendar date as YYYY-MM-DD." },
        { { { "scope", "country" }, { "place", "../../../../etc/passwd" }, { "from", "2024-03-01" },
              { "to", "2024-03-30" } },
            "Invalid reporting area." },
        { { { "scope", "border" }, { "place", "" }, { "from", "2024-03-01" }, { "to", "2024-03-30" } },
            "Invalid reporting area." },
    };
    for (const auto& [arguments, text] : refusals)
        EXPECT_EQ(program.invoke("saved_reading_history", arguments).body, text);
    // The scope is matched in exact case and refused as an unknown variant, so the reply names the
    // value that was sent.
    auto capitalised = program.invoke("saved_reading_history",
        { { "scope", "Zone" }, { "place", "Z0" }, { "from", "2024-03-01" }, { "to", "2024-03-02" } });
    EXPECT_GE(capitalised.status, 400);
    EXPECT_NE(capitalised.body.find("unknown variant `Zone`"), std::string::npos) << capitalised.body;
}

// Asks for one range again and again while the file's age, the proxy's answer and the refresh flag
// change. The request counts show which of the answers needed the proxy.
TEST(ProviderHistoryProgram, ProxyThenRangeFileThenFallback)
{
    DataProxy proxy(board_day);
    const std::string path = "agsi/country/AT?from=" + board_day + "&to=" + board_day;
    const std::string series = R"({"code":"AT","rows":[{"gasDayStart":")" + board_day + R"(","full":78.42}]})";
    proxy.answer(path, { 200, series });
    RunningProgram program({ { "AMPORA_PROXY_BASE", proxy.base() } });
    json::Value arguments = { { "provider", "agsi" }, { "place", "AT" }, { "from", board_day }, { "to", board_day } };

    auto asked = program.invoke("provider_reading_history", arguments);
    ASSERT_EQ(asked.status, 200) << asked.body;
    EXPECT_EQ(asked.body, series);
    EXPECT_EQ(proxy.seen().size(), 1u);

    // Within the hour the range file answers; refresh null is no refresh.
    arguments["refresh"] = nullptr;
    EXPECT_EQ(program.invoke("provider_reading_history", arguments).body, series);
    EXPECT_EQ(proxy.seen().size(), 1u);

    // Two hours later, with the proxy failing, the saved range answers marked as a fallback.
    fs::path range = program.app_data() / "Library" / "European energy" / ".pellam" / "nightly" / "reading-history"
        / ("agsi-AT-" + board_day + "-" + board_day + ".json");
    ASSERT_TRUE(fs::exists(range));
    struct stat status { };
    ASSERT_EQ(::stat(range.c_str(), &status), 0);
    // Sets the access and modification times back by 7200 seconds, two hours. The age of a saved
    // range is judged by its file's time, so this takes the place of waiting.
    timespec times[2] = { { status.st_mtim.tv_sec - 7200, 0 }, { status.st_mtim.tv_sec - 7200, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, range.c_str(), times, 0), 0);
    proxy.answer(path, { 500, "", "Internal Server Error" });
    auto fallback = program.invoke("provider_reading_history", arguments);
    ASSERT_EQ(fallback.status, 200) << fallback.body;
    // The saved series comes back with this extra member, which lets the caller tell an old answer
    // from a fresh one.
    EXPECT_EQ(json::read(fallback.body).value()["amporaCacheFallback"], true);
    // An explicit refresh reports the proxy's failure, although the saved range that served as the
    // fallback is still there.
    arguments["refresh"] = true;
    EXPECT_EQ(program.invoke("provider_reading_history", arguments).body, "The provider rejected the request.");
    arguments["refresh"] = "yes";
    EXPECT_GE(program.invoke("provider_reading_history", arguments).status, 400);
    // One request each for the first answer, the attempt before the fallback and the refresh. The
    // null refresh was answered from the file, and the text "yes" was refused before the proxy was
    // asked.
    EXPECT_EQ(proxy.seen().size(), 3u);
}

TEST(ProviderHistoryProgram, AnswersTheProxysRefusalsAndSavesNothing)
{
    DataProxy proxy(board_day);
    RunningProgram program({ { "AMPORA_PROXY_BASE", proxy.base() } });
    const std::pair<LoopbackHttp::Answer, std::string> answers[] = {
        { { 200, "not json" }, "The provider returned an invalid response." },
        { { 200, R"({"zone":{"code":"DE"}})" }, "The provider returned a different area or sample data." },
        { { 200, R"({"zone":{"code":"AT"},"sample":true})" },
            "The provider returned a different area or sample data." },
        // curl refuses a declared length over its size limit itself (exit status 63).
        { { 200, std::string(3'000'000, ' ') }, "The provider request failed." },
    };
    json::Value arguments
        = { { "provider", "zone-price" }, { "place", "AT" }, { "from", board_day }, { "to", board_day } };
    // The same range is asked for each time, so a bad answer that had been saved would show up in
    // the next round in place of that round's own message. Sample data is refused even when the
    // area is the right one.
    for (const auto& [answer, text] : answers) {
        proxy.answer("power/zone/AT?date=" + board_day, answer);
        EXPECT_EQ(program.invoke("provider_reading_history", arguments).body, text);
    }
    fs::path range_folder
        = program.app_data() / "Library" / "European energy" / ".pellam" / "nightly" / "reading-history";
    EXPECT_FALSE(fs::exists(range_folder / ("zone-price-AT-" + board_day + "-" + board_day + ".json")));
    // The place becomes part of the range file's name, so one with path characters must be
    // refused.
    arguments["place"] = "../x";
    EXPECT_EQ(program.invoke("provider_reading_history", arguments).body, "Invalid reporting area.");
}

}
