// Tests of the live-price client: the request curl gets, the answer texts, the hourly day, the
// summary and the worker's reading, with the fake curl and with real curl against the TLS fake.
#include "energy/sources/zenthal_prices.h"

#include "tests/fakes/keyed_sources.h"
#include "tests/fakes/loopback_http.h"
#include "tests/fakes/recorded_arguments.h"
#include "tests/support/fake_curl_in_place.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillon_lib::zenthal {
namespace {

using ampora::fakes::AddressesAre;
using ampora::fakes::KeysAre;
using ampora::fakes::LoopbackHttp;
using ampora::fakes::split_nul;
using energy_snapshot::KeyOwner;
using energy_snapshot::testing::FakePublicCurl;
using namespace std::chrono;

const ampora::utc::Day day = year { 2025 } / 1 / 15;

Zone zone(std::string_view code) { return *Zone::from_code(code); }

std::string hour_entry(std::string_view ts, std::string_view price, std::string_view currency = "EUR")
{
    return R"({"ts": ")" + std::string(ts) + R"(", "price": )" + std::string(price) + R"(, "currency": ")"
        + std::string(currency) + R"(", "extra": 1})";
}

std::string prices_body(std::string hours, std::string_view zone = "AT", std::string_view country = "AT")
{
    return R"({"zone": ")" + std::string(zone) + R"(", "country": ")" + std::string(country)
        + R"(", "unit": "EUR/MWh", "from": "2025-01-15", "to": "2025-01-15", "source": "x", "hours": [)" + hours + "]}";
}

// 24 hours of 2025-01-15 priced 10, 11, ... 33.
std::string full_day_hours()
{
    std::string hours;
    for (int h = 0; h < 24; ++h) {
        char ts[40];
        std::snprintf(ts, sizeof ts, "2025-01-15T%02d:00:00Z", h);
        hours += (h ? ", " : "") + hour_entry(ts, std::to_string(10 + h));
    }
    return hours;
}

ampora::Result<HourlyDay> day_of(const std::string& body, std::string_view code = "AT")
{
    auto value = ampora::json::read(body);
    if (!value)
        return std::unexpected(value.error());
    auto prices = read_prices(*value);
    if (!prices)
        return std::unexpected(prices.error());
    return hourly_prices(*prices, day, zone(code));
}

TEST(ZenthalPrice, ReadsNullNumbersAndDecimalTexts)
{
    const std::pair<std::string_view, std::optional<double>> accepted[] = { { "null", std::nullopt }, { "42", 42.0 },
        { "-2", -2.0 }, { "85.3", 85.3 }, { "\"42.5\"", 42.5 }, { "\"1e2\"", 100.0 }, { "\"-2\"", -2.0 } };
    for (const auto& [text, expected] : accepted)
        EXPECT_EQ(price(*ampora::json::read(text)).value(), expected) << text;
    for (std::string_view text : { "\"abc\"", "true", "[1]", "{}", "\"\"", "\"1.5x\"", "\"inf\"", "\"nan\"" })
        EXPECT_EQ(price(*ampora::json::read(text)).error().message, "zenthal returned an unrecognised price response.")
            << text;
}

TEST(ZenthalDated, TakesTheHoursOfTheUtcDayOnly)
{
    std::string hours = hour_entry("2025-01-14T23:00:00Z", "1") + ", " + hour_entry("2025-01-16T00:00:00Z", "2") + ", "
        + hour_entry("2025-01-15T00:30:00+00:30", "40") + ", " + hour_entry("2025-01-15T05:00:00Z", "40") + ", "
        + hour_entry("2025-01-15T06:00:00+01:00", "40.0") + ", " + hour_entry("2025-01-15T07:00:00Z", "null") + ", "
        + hour_entry("2025-01-16T10:15:00Z", "9", "USD");
    auto slots = day_of(prices_body(hours));
    ASSERT_TRUE(slots) << slots.error().message;
    EXPECT_EQ((*slots)[0], 40.0);
    EXPECT_EQ((*slots)[5], 40.0);
    EXPECT_EQ((*slots)[7], std::nullopt);
    EXPECT_EQ(std::ranges::count_if(*slots, [](const auto& slot) { return slot.has_value(); }), 2);
}

TEST(ZenthalDated, RefusesWhatCannotBeOneDayOfPrices)
{
    const std::string full = full_day_hours();
    struct Case {
        std::string body;
        std::string text;
    };
    const Case cases[] = {
        { prices_body(full, "DE-LU", "DE"), "zenthal returned a different zone, country, date range or price unit." },
        { prices_body(full, "AT", "AUT"), "zenthal returned a different zone, country, date range or price unit." },
        { prices_body(full + ", " + hour_entry("2025-01-15T10:15:00Z", "5")),
            "zenthal returned an unexpected price interval." },
        { prices_body(hour_entry("2025-01-15T01:00:00Z", "5", "usd")),
            "zenthal labels the series EUR/MWh but reports hourly currency unknown. No prices were saved." },
        { prices_body(hour_entry("2025-01-15T01:00:00Z", "5", "USD")),
            "zenthal labels the series EUR/MWh but reports hourly currency USD. No prices were saved." },
        { prices_body(hour_entry("2025-01-15T05:00:00Z", "40") + ", " + hour_entry("2025-01-15T05:00:00Z", "null")),
            "zenthal returned conflicting prices for one hour." },
        { prices_body(hour_entry("2025-01-15T05:00:00Z", "40") + ", " + hour_entry("2025-01-15T05:00:00Z", "41")),
            "zenthal returned conflicting prices for one hour." },
        { prices_body(hour_entry("2025-01-15T05:00:00Z", "true")), "zenthal returned an unrecognised price response." },
        { R"({"zone": "AT", "country": "AT", "unit": "EUR/MWh", "from": "2025-01-15", "hours": []})",
            "zenthal returned an unrecognised price response." },
    };
    for (const Case& test : cases) {
        auto slots = day_of(test.body);
        ASSERT_FALSE(slots) << test.body;
        EXPECT_EQ(slots.error().message, test.text) << test.body;
    }
    auto unit = ampora::json::read(prices_body(full));
    (*unit)["unit"] = "EUR/kWh";
    EXPECT_EQ(hourly_prices(*read_prices(*unit), day, zone("AT")).error().message,
        "zenthal returned a different zone, country, date range or price unit.");
}

TEST(ZenthalSummary, ZonesInByteOrderAndTheDayAsWritten)
{
    ampora::ManualClock clock;
    clock.set(sys_days(year { 2025 } / 1 / 15) + hours(10) + minutes(11) + seconds(12) + milliseconds(345));
    auto value = ampora::json::read(R"({"date": "2025-01-14T23:30:00-02:00", "zones": [
        {"zone": "DK1", "avgPriceEur": 80}, {"zone": "DE-LU", "avgPriceEur": "70.5"},
        {"zone": "IT-Sardinia", "avgPriceEur": null}, {"zone": "IT-SOUTH", "avgPriceEur": 90},
        {"zone": "AT", "avgPriceEur": 90}, {"zone": "AT", "avgPriceEur": 90.0, "n": 3}], "more": true})");
    auto latest = summary(*read_summary(*value), clock);
    ASSERT_TRUE(latest) << latest.error().message;
    EXPECT_EQ(ampora::json::write(latest->to_json()),
        R"({"day":"2025-01-14","retrievedAt":"2025-01-15T10:11:12.345+00:00","zones":{"AT":90.0,"DE-LU":70.5,"DK1":80.0,"IT-SOUTH":90.0,"IT-Sardinia":null}})");

    const std::pair<std::string_view, std::string_view> refused[] = {
        { R"({"date": "2025-01-14", "zones": []})", "zenthal returned no zones for its latest summary." },
        { R"({"date": "15.01.2025", "zones": [{"zone": "AT", "avgPriceEur": 1}]})",
            "zenthal returned an unrecognised price response." },
        { R"({"date": "2025-01-14", "zones": [{"zone": "", "avgPriceEur": 1}]})",
            "zenthal returned an unrecognised price response." },
        { R"({"date": "2025-01-14", "zones": [{"zone": "DE LU", "avgPriceEur": 1}]})",
            "zenthal returned an unrecognised price response." },
        { R"({"date": "2025-01-14", "zones": [{"zone": "AT", "avgPriceEur": 90}, {"zone": "AT", "avgPriceEur": 91}]})",
            "zenthal returned conflicting prices for one zone." },
    };
    for (const auto& [body, text] : refused) {
        auto read = read_summary(*ampora::json::read(body));
        auto answered = read ? summary(*read, clock) : std::unexpected(read.error());
        ASSERT_FALSE(answered) << body;
        EXPECT_EQ(answered.error().message, text) << body;
    }
}

// The fake curl in place of the real one and the key and address a request needs.
struct FakeService {
    FakePublicCurl curl;
    AddressesAre addresses { [](energy_snapshot::DirectAddresses& set) { set.zenthal = "https://zenthal.example"; } };
};

TEST(ZenthalFetch, SendsTheKeyOnStandardInputOnly)
{
    FakeService service;
    KeysAre keys({ { KeyOwner::Zenthal, "canary-key-1234" } });
    ::setenv("SSLKEYLOGFILE", "/tmp/canary-keylog", 1);
    ::setenv("FINGRID_API_KEY", "canary-fingrid", 1);
    service.curl.set(".out",
        R"({"date": "2025-01-14", "zones": [{"zone": "AT", "avgPriceEur": 1}]})"
        "\n200");
    auto latest = latest_prices(ampora::Clock::system());
    ::unsetenv("SSLKEYLOGFILE");
    ::unsetenv("FINGRID_API_KEY");
    ASSERT_TRUE(latest) << latest.error().message;
    EXPECT_EQ(split_nul(service.curl.recorded(".args")),
        (std::vector<std::string> { "--disable", "--silent", "--proto", "=https", "--max-redirs", "0", "--max-time",
            "18", "--max-filesize", "524288", "--user-agent", "Ampora/0.1", "--header", "Accept: application/json",
            "--header", "@-", "--write-out", "\n%{http_code}", "https://zenthal.example/api/v1/summary/latest" }));
    EXPECT_EQ(service.curl.recorded(".stdin"), "Authorization: Bearer canary-key-1234\n");
    for (const std::string& variable : split_nul(service.curl.recorded(".env"))) {
        EXPECT_EQ(variable.find("canary"), std::string::npos) << variable;
        EXPECT_FALSE(variable.starts_with("SSLKEYLOGFILE=")) << variable;
    }
    EXPECT_EQ(ampora::json::write(latest->to_json()).find("canary"), std::string::npos);
}

TEST(ZenthalFetch, AnswersEachStatusWithItsSentence)
{
    FakeService service;
    KeysAre keys({ { KeyOwner::Zenthal, "key" } });
    const std::pair<std::string, std::string_view> cases[] = {
        { "{}\n401", "zenthal denied access. Check the key in Settings → API keys." },
        { "\n403", "zenthal denied access. Check the key in Settings → API keys." },
        { "\n429", "zenthal reached its request limit. Try again later." },
        { "<html>\n302", "zenthal could not serve the price request." },
        { "{}\n20", "zenthal could not serve the price request." },
        { "{}\n2000", "zenthal could not serve the price request." },
        { "\n200", "zenthal returned an unrecognised price response." },
        { "{} 200", "zenthal returned an unrecognised price response." },
        { "{\"date\": 1}\n200", "zenthal returned an unrecognised price response." },
        { "{\"date\": \"2025-01-14\", \"date\": \"2025-01-14\", \"zones\": []}\n200",
            "zenthal returned an unrecognised price response." },
    };
    for (const auto& [output, text] : cases) {
        service.curl.set(".out", output);
        auto latest = latest_prices(ampora::Clock::system());
        ASSERT_FALSE(latest) << output;
        EXPECT_EQ(latest.error().message, text) << output;
    }
    service.curl.set(".out", "{}\n200");
    service.curl.set(".exit", "28");
    EXPECT_EQ(latest_prices(ampora::Clock::system()).error().message, "Cannot reach zenthal. Try again later.");
}

TEST(ZenthalFetch, KillsCurlOverAnUnannouncedOversizeAnswer)
{
    FakeService service;
    KeysAre keys({ { KeyOwner::Zenthal, "key" } });
    service.curl.set(".out", std::string(answer_limit + 16, ' ') + "{}\n200");
    service.curl.set(".hang", "");
    EXPECT_EQ(latest_prices(ampora::Clock::system()).error().message, "Cannot reach zenthal. Try again later.");
}

TEST(ZenthalFetch, StartsNothingWithoutAKey)
{
    FakeService service;
    KeysAre keys({});
    EXPECT_EQ(latest_prices(ampora::Clock::system()).error().message,
        "Add a zenthal key in Settings → API keys, or set ZENTHAL_API_KEY at launch.");
    EXPECT_FALSE(service.curl.ran());
}

TEST(ZenthalWorker, MeanOfTheReportedHours)
{
    FakeService service;
    KeysAre keys({ { KeyOwner::Zenthal, "key" } });
    ampora::ManualClock clock;
    clock.set(sys_days(year { 2025 } / 1 / 16) + hours(1));
    std::string hours;
    for (int h = 0; h < 23; ++h) {
        char ts[40];
        std::snprintf(ts, sizeof ts, "2025-01-15T%02d:00:00Z", h);
        hours += (h ? ", " : "") + hour_entry(ts, std::to_string(10 + h));
    }
    service.curl.set(".out", prices_body(hours, "DE-LU", "DE") + "\n200");
    auto responses = live_price_worker(zone("DE-LU"), day, clock);
    ASSERT_EQ(responses.size(), 1u);
    const auto& response = responses.front();
    const std::string url = "https://zenthal.example/api/v1/prices?zone=DE-LU&from=2025-01-15&to=2025-01-15";
    EXPECT_EQ(response.key, "zenthal");
    EXPECT_EQ(response.name, "zenthal · DE-LU");
    EXPECT_EQ(response.url, url);
    ASSERT_TRUE(response.result) << response.result.error().message;
    ASSERT_EQ(response.result->size(), 1u);
    const auto& reading = response.result->front();
    EXPECT_EQ(reading.place, "DE-LU");
    EXPECT_EQ(reading.present, 23u);
    EXPECT_EQ(reading.expected, 24u);
    EXPECT_EQ(reading.value, 21.0);
    EXPECT_EQ((*reading.hourlyValues)[23], std::nullopt);
    EXPECT_EQ(reading.url, url);
    EXPECT_EQ(reading.termsUrl, "https://zenthal.example/privacy");
    EXPECT_EQ(reading.retrievedAt, "2025-01-16T01:00:00+00:00");
    EXPECT_EQ(reading.basis, "DE-LU bidding zone · hourly day-ahead prices · UTC day");
    EXPECT_EQ(reading.note,
        "Data via zenthal (CC-BY-4.0), from ENTSO-E. Provider country code DE. The mean includes only reported hours "
        "in DE-LU.");

    service.curl.set(".out", "\n429");
    auto failed = live_price_worker(zone("DE-LU"), day, clock);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed.front().result.error().message, "zenthal reached its request limit. Try again later.");
    EXPECT_EQ(failed.front().url, url);
}

// Real curl against the TLS fake: the key arrives on the wire as the authorisation header.
TEST(ZenthalFetch, ReachesTheServiceOverTls)
{
    LoopbackHttp service(LoopbackHttp::Transport::Tls);
    service.answer("/api/v1/prices?zone=AT&from=2025-01-15&to=2025-01-15", { 200, prices_body(full_day_hours()) });
    AddressesAre addresses([&](energy_snapshot::DirectAddresses& set) { set.zenthal = service.url(""); });
    KeysAre keys({ { KeyOwner::Zenthal, "canary-tls-key" } });
    ::setenv("CURL_CA_BUNDLE", service.ca_file().c_str(), 1);
    auto slots = dated(day, zone("AT"));
    ::unsetenv("CURL_CA_BUNDLE");
    ASSERT_TRUE(slots) << slots.error().message;
    EXPECT_EQ((*slots)[23], 33.0);
    auto seen = service.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].headers["authorization"], "Bearer canary-tls-key");
    EXPECT_EQ(seen[0].headers["user-agent"], "Ampora/0.1");

    // curl's size limit misses an answer that announces no length; the program's own cap does not.
    LoopbackHttp::Answer chunked { 200, prices_body(full_day_hours()) + std::string(answer_limit, ' ') };
    chunked.framing = LoopbackHttp::Framing::Chunked;
    service.answer("/api/v1/prices?zone=AT&from=2025-01-15&to=2025-01-15", chunked);
    ::setenv("CURL_CA_BUNDLE", service.ca_file().c_str(), 1);
    auto oversize = dated(day, zone("AT"));
    ::unsetenv("CURL_CA_BUNDLE");
    EXPECT_EQ(oversize.error().message, "Cannot reach zenthal. Try again later.");

    // A plain-HTTP address is refused by curl itself, before any key leaves.
    LoopbackHttp plain;
    AddressesAre plain_address([&](energy_snapshot::DirectAddresses& set) { set.zenthal = plain.url(""); });
    EXPECT_EQ(dated(day, zone("AT")).error().message, "Cannot reach zenthal. Try again later.");
    EXPECT_TRUE(plain.seen().empty());

    // The build's own address names no service.
    AddressesAre unconfigured([](energy_snapshot::DirectAddresses& set) { set.zenthal = "https://zenthal.invalid"; });
    EXPECT_EQ(latest_prices(ampora::Clock::system()).error().message, "Cannot reach zenthal. Try again later.");
}

}
}
