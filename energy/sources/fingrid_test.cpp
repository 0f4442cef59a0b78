// Tests of Fingrid's keyed dataset 124 request: the exact curl call with the key on standard input
// only, the status texts, the interval checks, and the key arriving over real TLS.
#include "energy/sources/fingrid.h"

#include "energy/services/provider_keys.h"
#include "energy/sources/national_addresses.h"
#include "tests/fakes/keyed_sources.h"
#include "tests/fakes/loopback_http.h"
#include "tests/fakes/recorded_arguments.h"
#include "tests/support/fake_curl_in_place.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot::supplemental {
namespace {

using namespace std::chrono;
using ampora::fakes::KeyedCurlIs;
using ampora::fakes::KeysAre;
using ampora::json::Value;
using energy_snapshot::testing::FakePublicCurl;

constexpr year_month_day fingrid_day { year(2026), month(1), day(20) };
constexpr std::string_view canary = "fingrid-canary-0815";

// Fingrid's key is the canary; the other sources have none.
const std::map<KeyOwner, std::string> fingrid_key = { { KeyOwner::Fingrid, std::string(canary) } };

std::string at(int hour, int minute)
{
    char text[40];
    std::snprintf(text, sizeof text, "2026-01-20T%02d:%02d:00.000Z", hour, minute);
    return text;
}

Value interval(std::string start, std::string end, std::optional<double> value, uint64_t dataset = 124)
{
    Value record = { { "datasetId", dataset }, { "startTime", start }, { "endTime", end } };
    if (value)
        record["value"] = *value;
    else
        record["value"] = nullptr;
    return record;
}

Value answer(std::vector<Value> data, std::optional<uint64_t> total = std::nullopt)
{
    Value body = { { "data", Value::array() },
        { "pagination", { { "total", total.value_or(data.size()) }, { "currentPage", 1 }, { "nextPage", nullptr } } } };
    for (auto& record : data)
        body["data"].push_back(std::move(record));
    return body;
}

ampora::Result<std::vector<Reading>> read(const Value& body)
{
    auto response = fingrid::parse_http(body.dump() + "\n200");
    if (!response)
        return ampora::fail(response.error());
    return fingrid::reading(fingrid_day, *response, "https://u");
}

TEST(Fingrid, CurlGetsExactArgumentsAndTheKeyOnlyOnStandardInput)
{
    testing::NationalAt at_base("https://data.example.test");
    FakePublicCurl curl(answer({}).dump() + "\n200");
    KeysAre key(fingrid_key);
    ::setenv("FINGRID_API_KEY", "environment-canary", 1);
    ::setenv("SSLKEYLOGFILE", "/tmp/keys.log", 1);
    ::setenv("ZENTHAL_API_KEY", "zenthal-canary", 1);
    auto readings = fingrid::load(fingrid_day);
    ::unsetenv("FINGRID_API_KEY");
    ::unsetenv("SSLKEYLOGFILE");
    ::unsetenv("ZENTHAL_API_KEY");
    ASSERT_TRUE(readings) << readings.error().message;
    EXPECT_TRUE(readings->empty());
    std::string url = "https://data.example.test/api/datasets/124/data?startTime=2026-01-20T00%3A00%3A00Z"
                      "&endTime=2026-01-21T00%3A00%3A00Z&format=json&pageSize=200";
    EXPECT_EQ(ampora::fakes::split_nul(curl.recorded(".args")),
        (std::vector<std::string> { "--disable", "--silent", "--proto", "=https", "--max-redirs", "0", "--max-time",
            "18", "--max-filesize", "1048576", "--header", "@-", "--header", "accept: application/json", "--write-out",
            "\n%{http_code}", url }));
    EXPECT_EQ(curl.recorded(".stdin"), "x-api-key: " + std::string(canary) + "\n");
    std::string environment = curl.recorded(".env");
    for (std::string_view hidden : std::initializer_list<std::string_view> {
             "FINGRID_API_KEY", "environment-canary", "SSLKEYLOGFILE", "zenthal-canary", canary })
        EXPECT_EQ(environment.find(hidden), std::string::npos) << hidden;
}

TEST(Fingrid, NoKeyStartsNoChildAndPlainHttpIsRefused)
{
    FakePublicCurl curl;
    {
        KeysAre key({});
        auto readings = fingrid::load(fingrid_day);
        ASSERT_FALSE(readings);
        EXPECT_EQ(readings.error().message, "Fingrid needs an API key. Open Settings → API keys to add one.");
    }
    KeysAre key(fingrid_key);
    testing::NationalAt at_base("http://127.0.0.1:9");
    auto readings = fingrid::load(fingrid_day);
    ASSERT_FALSE(readings);
    EXPECT_EQ(readings.error().message, "Fingrid request failed.");
    EXPECT_FALSE(curl.ran());
}

TEST(Fingrid, StatusLines)
{
    struct Case {
        std::string output;
        std::string error;
    };
    for (const Case& c : std::vector<Case> {
             { "{}", "Fingrid returned no HTTP status." },
             { "{}\n401", "Fingrid denied access. Check the API key in Settings." },
             { "{}\n403", "Fingrid denied access. Check the API key in Settings." },
             { "{}\n429", "Fingrid's request limit was reached. Try again later." },
             { "{}\n302", "Fingrid could not serve the data request." },
             { "{}\n20", "Fingrid could not serve the data request." },
             { "{}\n200", "Fingrid returned invalid dataset 124 data." },
             { answer({ interval(at(0, 0), "noon", 1) }).dump() + "\n200",
                 "Fingrid returned invalid dataset 124 data." },
         }) {
        auto response = fingrid::parse_http(c.output);
        ASSERT_FALSE(response) << c.output;
        EXPECT_EQ(response.error().message, c.error);
    }
}

TEST(Fingrid, ChildFailuresAndOversizeAnswers)
{
    KeysAre key(fingrid_key);
    testing::NationalAt at_base("https://data.example.test");
    {
        FakePublicCurl failing;
        failing.set(".exit", "28");
        EXPECT_EQ(fingrid::load(fingrid_day).error().message, "Fingrid request failed.");
    }
    FakePublicCurl flooding(std::string(fingrid::answer_limit + 10, ' ') + "\n200");
    flooding.set(".hang", "");
    EXPECT_EQ(fingrid::load(fingrid_day).error().message, "Fingrid request failed.");
    KeyedCurlIs missing("/nonexistent/curl");
    EXPECT_EQ(fingrid::load(fingrid_day).error().message, "Could not start the Fingrid request.");
}

TEST(Fingrid, IntervalsMakeTheDaysConsumption)
{
    std::vector<Value> hourly;
    for (int hour = 0; hour < 24; ++hour)
        hourly.push_back(interval(at(hour, 0), hour == 23 ? "2026-01-21T00:00:00Z" : at(hour + 1, 0), 9000));
    auto whole = read(answer(hourly));
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_EQ(whole->front().basis, "Finland · UTC day · hourly intervals");
    EXPECT_EQ(whole->front().present, 24u);
    EXPECT_EQ(whole->front().expected, 24u);
    EXPECT_EQ(whole->front().value, 216000.0);
    EXPECT_EQ(whole->front().place, "FI");

    auto mixed = read(answer({ interval(at(0, 0), at(1, 0), 8000), interval(at(1, 0), at(1, 15), 4000),
        interval(at(1, 30), at(1, 45), std::nullopt), interval("2026-01-19T23:45:00Z", at(0, 0), 1),
        interval(at(0, 0), at(1, 0), 8000) }));
    ASSERT_TRUE(mixed) << mixed.error().message;
    EXPECT_EQ(mixed->front().basis, "Finland · UTC day · quarter-hour coverage, including hourly readings");
    EXPECT_EQ(mixed->front().present, 5u);
    EXPECT_EQ(mixed->front().expected, 96u);
    EXPECT_EQ(mixed->front().value, 8000.0 + 1000);

    auto nulls = read(answer({ interval(at(2, 0), at(2, 15), std::nullopt) }));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->front().present, 0u);
    EXPECT_EQ(nulls->front().value, std::nullopt);
    EXPECT_EQ(nulls->front().basis, "Finland · UTC day · quarter-hour intervals");
    auto empty = read(answer({}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(Fingrid, IntervalFaults)
{
    Value next_page = answer({});
    next_page["pagination"]["nextPage"] = 2;
    struct Case {
        Value body;
        std::string error;
    };
    for (const Case& c : std::vector<Case> {
             { answer({}, 1), "Fingrid returned an incomplete result page." },
             { next_page, "Fingrid returned an incomplete result page." },
             { answer({ interval(at(0, 0), at(0, 15), 1, 125) }), "Fingrid returned a different dataset." },
             { answer({ interval(at(0, 15), at(0, 15), 1) }), "Fingrid returned invalid interval boundaries." },
             { answer({ interval("2026-01-19T23:45:00Z", at(0, 15), 1) }),
                 "Fingrid returned an unexpected interval length or start." },
             { answer({ interval(at(0, 5), at(0, 20), 1) }),
                 "Fingrid returned an unexpected interval length or start." },
             { answer({ interval(at(0, 0), at(0, 30), 1) }),
                 "Fingrid returned an unexpected interval length or start." },
             { answer({ interval(at(0, 0), at(0, 15), -1) }), "Fingrid returned an invalid consumption rate." },
             { answer({ interval(at(0, 0), at(0, 15), 1), interval(at(0, 0), at(0, 15), 2) }),
                 "Fingrid returned conflicting readings for one interval." },
             { answer({ interval(at(0, 0), at(1, 0), 1), interval(at(0, 15), at(0, 30), 1) }),
                 "Fingrid returned overlapping consumption intervals." },
         }) {
        auto readings = read(c.body);
        ASSERT_FALSE(readings) << c.error;
        EXPECT_EQ(readings.error().message, c.error);
    }
    auto gap = read(answer({ interval(at(0, 0), at(0, 15), 1), interval(at(0, 30), at(0, 45), -0.0) }));
    ASSERT_TRUE(gap) << gap.error().message;
    EXPECT_EQ(gap->front().present, 2u);
}

TEST(Fingrid, TheKeyArrivesOverTlsFromRealCurl)
{
    ampora::fakes::LoopbackHttp https(ampora::fakes::LoopbackHttp::Transport::Tls);
    testing::NationalAt at_base(https.url(""));
    std::string address = *fingrid::url(fingrid_day);
    https.answer(address.substr(https.url("").size()),
        { .body = answer({ interval(at(0, 0), at(0, 15), 400) }).dump(),
            .framing = ampora::fakes::LoopbackHttp::Framing::Chunked });
    ::setenv("CURL_CA_BUNDLE", https.ca_file().c_str(), 1);
    KeysAre key(fingrid_key);
    auto responses = fingrid::worker("2026-01-20");
    ::unsetenv("CURL_CA_BUNDLE");
    ASSERT_EQ(responses.size(), 1u);
    ASSERT_TRUE(responses[0].result) << responses[0].result.error().message;
    EXPECT_EQ(responses[0].result->front().value, 100.0);
    EXPECT_EQ(responses[0].url, address);
    auto seen = https.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].headers["x-api-key"], canary);
    EXPECT_EQ(seen[0].headers["accept"], "application/json");
}

TEST(Fingrid, AnUnannouncedOversizeAnswerIsCutOff)
{
    ampora::fakes::LoopbackHttp https(ampora::fakes::LoopbackHttp::Transport::Tls);
    testing::NationalAt at_base(https.url(""));
    std::string address = *fingrid::url(fingrid_day);
    // Chunked, so curl learns no length and its own size limit never applies.
    https.answer(address.substr(https.url("").size()),
        { .body = "{\"data\":[" + std::string(fingrid::answer_limit + 4096, ' ') + "],\"pagination\":{\"total\":0}}",
            .framing = ampora::fakes::LoopbackHttp::Framing::Chunked });
    ::setenv("CURL_CA_BUNDLE", https.ca_file().c_str(), 1);
    KeysAre key(fingrid_key);
    auto readings = fingrid::load(fingrid_day);
    ::unsetenv("CURL_CA_BUNDLE");
    ASSERT_FALSE(readings);
    EXPECT_EQ(readings.error().message, "Fingrid request failed.");
}

}
}
