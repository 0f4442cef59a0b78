// Tests of the projections client: the cells, the projection text, sign-in and data requests with
// the fake curl, the capture's readings, and one command-sized load through real curl and TLS.
#include "energy/sources/netz_projection.h"

#include "tests/fakes/keyed_sources.h"
#include "tests/fakes/loopback_http.h"
#include "tests/fakes/recorded_arguments.h"
#include "tests/support/fake_curl_in_place.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace quillon_lib::netztransparenz {
namespace {

using ampora::fakes::AddressesAre;
using ampora::fakes::KeysAre;
using ampora::fakes::LoopbackHttp;
using ampora::fakes::split_nul;
using energy_snapshot::KeyOwner;
using energy_snapshot::testing::FakePublicCurl;
using namespace std::chrono;

const ampora::utc::Day day = year { 2025 } / 3 / 30;
constexpr std::string_view format_text = "Netztransparenz returned an unexpected projection format.";
constexpr std::string_view header
    = "Datum;von;Zeitzone von;bis;Zeitzone bis;50Hertz (MW);Amprion (MW);TenneT TSO (MW);TransnetBW (MW)\r\n";

std::string row(std::string_view date, std::string_view from, std::string_view to, std::string_view cells = "1;2;3;4",
    std::string_view zone = "UTC")
{
    return std::string(date) + ";" + std::string(from) + ";" + std::string(zone) + ";" + std::string(to) + ";UTC;"
        + std::string(cells) + "\r\n";
}

// Every quarter hour of the day with the same four cells.
std::string quarter_hours(std::string_view cells)
{
    std::string rows;
    for (int start = 0; start < 1440; start += 15) {
        char from[8], to[8];
        std::snprintf(from, sizeof from, "%02d:%02d", start / 60, start % 60);
        std::snprintf(to, sizeof to, "%02d:%02d", (start + 15) / 60 % 24, (start + 15) % 60);
        rows += row("2025-03-30", from, to, cells);
    }
    return rows;
}

ampora::Result<Projection> parsed(const std::string& text)
{
    ampora::ManualClock clock;
    clock.set(sys_days(day) + hours(12));
    return projection(day, "https://ds.example/x", text, clock);
}

TEST(NetzCells, MinutesAndMegawatts)
{
    EXPECT_EQ(minute("00:00"), 0u);
    EXPECT_EQ(minute("23:45"), 1425u);
    EXPECT_EQ(minute("24:00"), 1440u);
    for (std::string_view bad : { "24:15", "7:00", "07:0", "07-00", "25:00", "12:60", "", "ab:cd" })
        EXPECT_EQ(minute(bad), std::nullopt) << bad;

    const std::pair<std::string_view, std::optional<double>> values[]
        = { { "1.234,5", 1234.5 }, { "-3,25", -3.25 }, { "12", 12.0 }, { "1234,5", 1234.5 }, { "1.234.567", 1234567.0 },
              { "", std::nullopt }, { "N.A.", std::nullopt }, { "n.e.", std::nullopt }, { "N.e.", std::nullopt } };
    for (const auto& [cell, value] : values)
        EXPECT_EQ(mw(cell).value(), value) << cell;
    for (std::string_view bad : { "1.23,4", "1234.567", ",5", "5,", "+5", "-", "n.a", "1,2,3", "1.2345,0", "abc" })
        EXPECT_EQ(mw(bad).error().message, format_text) << bad;
}

TEST(NetzProjectionText, ReadsQuarterHoursAndHours)
{
    auto quarter = parsed("\xEF\xBB\xBF\xEF\xBB\xBF" + std::string(header) + "  \r\n"
        + row("2025-03-30", "00:00", "00:15", "1.000,5;n.a.;;-2") + row("2025-03-30", "23:45", "00:00", "4;4;4;4")
        + row("2025-03-29", "23:45", "00:00"));
    ASSERT_TRUE(quarter) << quarter.error().message;
    EXPECT_EQ(quarter->interval, 15u);
    ASSERT_EQ(quarter->areas.size(), 4u);
    EXPECT_EQ(quarter->areas[0].operator_name, "50Hertz");
    EXPECT_EQ(quarter->areas[3].operator_name, "TransnetBW");
    EXPECT_EQ(quarter->areas[0].values.size(), 96u);
    EXPECT_EQ(quarter->areas[0].values[0], 1000.5);
    EXPECT_EQ(quarter->areas[1].values[0], std::nullopt);
    EXPECT_EQ(quarter->areas[3].values[0], -2.0);
    EXPECT_EQ(quarter->areas[2].values[95], 4.0);
    EXPECT_EQ(quarter->retrievedAt, "2025-03-30T12:00:00+00:00");

    auto hourly = parsed(std::string(header) + row("2025-03-30", "01:00", "02:00"));
    ASSERT_TRUE(hourly);
    EXPECT_EQ(hourly->interval, 60u);
    EXPECT_EQ(hourly->areas[1].values.size(), 24u);
    EXPECT_EQ(hourly->areas[1].values[1], 2.0);
    EXPECT_EQ(ampora::json::write(hourly->to_json()).substr(0, 100),
        R"({"day":"2025-03-30","sourceUrl":"https://ds.example/x","retrievedAt":"2025-03-30T12:00:00+00:00","in)");

    for (const std::string& empty :
        { std::string(), std::string(header), std::string(header) + row("2025-03-29", "00:00", "00:15") }) {
        auto none = parsed(empty);
        ASSERT_TRUE(none);
        EXPECT_EQ(none->interval, std::nullopt);
        EXPECT_EQ(none->areas.size(), 4u);
        EXPECT_TRUE(none->areas[0].values.empty());
        EXPECT_EQ(ampora::json::write(none->to_json()).find(R"("interval":null)") != std::string::npos, true);
    }
}

TEST(NetzProjectionText, RefusesTheWholeAnswerForOneBadRow)
{
    std::string without_zone_to
        = "Datum;von;Zeitzone von;bis;50Hertz (MW);Amprion (MW);TenneT TSO (MW);TransnetBW (MW)\n";
    std::string short_tennet
        = "Datum;von;Zeitzone von;bis;Zeitzone bis;50Hertz (MW);Amprion (MW);TenneT (MW);TransnetBW (MW)\n";
    const std::string cases[] = {
        without_zone_to,
        short_tennet,
        std::string(header) + row("2025-03-29", "00:00", "00:15", "1;2;3;4", "MEZ"),
        std::string(header) + row("2025-03-30", "23:45", "00:00") + row("2025-03-30", "23:45", "24:00"),
        std::string(header) + row("2025-03-30", "00:00", "00:15") + row("2025-03-30", "01:00", "02:00"),
        std::string(header) + row("2025-03-30", "00:10", "00:25"),
        std::string(header) + row("2025-03-30", "00:00", "00:30"),
        std::string(header) + row("2025-03-30", "00:00", "00:15", "1;2;3"),
        std::string(header) + row("2025-03-30", "00:00", "00:15", "1;2;3;1.23,4"),
        std::string(header) + row("30.03.2025", "00:00", "00:15"),
    };
    for (const std::string& text : cases) {
        auto refused = parsed(text);
        ASSERT_FALSE(refused) << text;
        EXPECT_EQ(refused.error().message, format_text) << text;
    }
}

TEST(NetzReadings, EnergyPerControlArea)
{
    std::string text = std::string(header) + quarter_hours("1000;1.000;N.A.;0");
    auto quarter = parsed(text);
    ASSERT_TRUE(quarter);
    quarter->areas[0].values[5] = std::nullopt;
    auto readings = energy_snapshot::supplemental::netz_readings("netzSolar", *quarter);
    ASSERT_EQ(readings.size(), 4u);
    EXPECT_EQ(readings[0].value, 95 * 1000 * 15 / 60.0);
    EXPECT_EQ(readings[0].present, 95u);
    EXPECT_EQ(readings[1].value, 24000.0);
    EXPECT_EQ(readings[1].expected, 96u);
    EXPECT_EQ(readings[2].value, std::nullopt);
    EXPECT_EQ(readings[2].present, 0u);
    EXPECT_EQ(readings[1].basis, "Amprion control area · 00:00–24:00 UTC · 15-minute intervals");
    EXPECT_EQ(readings[1].revisions, std::vector<std::string> { "Operational (provisional)" });
    EXPECT_EQ(readings[1].hourlyValues, std::nullopt);
    EXPECT_EQ(readings[1].source, "netzSolar");
    EXPECT_EQ(readings[1].metric, "operationalProjection");
    EXPECT_TRUE(readings[1].termsUrl.ends_with("/de-de/Impressum"));
    EXPECT_EQ(readings[1].note,
        "Netztransparenz operational projection. The estimates include generation prevented by curtailment. Each "
        "control-area total uses only reported MW intervals multiplied by duration.");

    Projection early = *quarter;
    early.day = year { 2014 } / 12 / 31;
    EXPECT_NE(energy_snapshot::supplemental::netz_readings("netzSolar", early)[0].note.find("The pre-2015 method"),
        std::string::npos);
    Projection empty = *parsed("");
    EXPECT_TRUE(energy_snapshot::supplemental::netz_readings("netzSolar", empty).empty());
}

TEST(NetzDataUrl, NamesTheFuelProductAndBothDays)
{
    AddressesAre addresses([](energy_snapshot::DirectAddresses& set) { set.netz_data = "https://ds.example"; });
    EXPECT_EQ(data_url(day, Fuel::Solar, Product::Betrieblich).value(),
        "https://ds.example/api/v1/data/onlinehochrechnung/Solar/betrieblich/2025-03-30T00:00:00/2025-03-31T00:00:00");
    EXPECT_EQ(data_url(year { 2024 } / 12 / 31, Fuel::WindOffshore, Product::Qualitaetsgesichert).value(),
        "https://ds.example/api/v1/data/onlinehochrechnung/Windoffshore/qualitaetsgesichert/2024-12-31T00:00:00/"
        "2025-01-01T00:00:00");
    EXPECT_EQ(
        data_url(year { 9999 } / 12 / 31, Fuel::Solar, Product::Betrieblich).error().message, "Invalid end date.");
}

// The fake curl answering every request with `.out`.
struct FakeService {
    FakePublicCurl curl;
    AddressesAre addresses { [](energy_snapshot::DirectAddresses& set) {
        set.netz_identity = "https://id.example";
        set.netz_data = "https://ds.example";
    } };
};

TEST(NetzSignIn, SendsTheFormOnStandardInputAndChecksTheToken)
{
    FakeService service;
    ::setenv("SSLKEYLOGFILE", "/tmp/canary-keylog", 1);
    service.curl.set(".out",
        R"({"access_token": "abc-._~+/=", "token_type": "bearer", "expires_in": 3600})"
        "\n200");
    auto token = sign_in(ampora::keychain::Secret("canary-id"), ampora::keychain::Secret("canary&se=cret"));
    ::unsetenv("SSLKEYLOGFILE");
    ASSERT_TRUE(token) << token.error().message;
    EXPECT_EQ(token->access_token.view(), "abc-._~+/=");
    EXPECT_EQ(split_nul(service.curl.recorded(".args")),
        (std::vector<std::string> { "--disable", "--silent", "--proto", "=https", "--max-time", "18", "--max-filesize",
            "262144", "--write-out", "\n%{http_code}", "--data-binary", "@-",
            "https://id.example/users/connect/token" }));
    EXPECT_EQ(service.curl.recorded(".stdin"),
        "grant_type=client_credentials&client_id=canary%2Did&client_secret=canary%26se%3Dcret");
    for (const std::string& variable : split_nul(service.curl.recorded(".env"))) {
        EXPECT_EQ(variable.find("canary"), std::string::npos) << variable;
        EXPECT_FALSE(variable.starts_with("SSLKEYLOGFILE=")) << variable;
    }

    const std::string denied = "Netztransparenz denied access. Check the client ID and secret in Settings → API keys. "
                               "Check the client's access in the Netztransparenz portal.";
    const std::pair<std::string, std::string> cases[] = {
        { R"({"access_token": "a b", "token_type": "Bearer"})"
          "\n200",
            "Netztransparenz returned an invalid access token." },
        { R"({"access_token": "abc", "token_type": "MAC"})"
          "\n200",
            "Netztransparenz returned an invalid access token." },
        { R"({"access_token": "", "token_type": "Bearer"})"
          "\n200",
            "Netztransparenz returned an invalid access token." },
        { R"({"token_type": "Bearer"})"
          "\n200",
            "Netztransparenz returned an invalid sign-in response." },
        { "not json\n200", "Netztransparenz returned an invalid sign-in response." },
        { "\n400", denied },
        { "\n401", denied },
        { "\n403", denied },
        { "\n500", "Netztransparenz sign-in failed (HTTP 500). Try again later." },
        { "\n302", "Netztransparenz sign-in failed (HTTP 302). Try again later." },
        { "\n+200", "Netztransparenz returned an invalid sign-in response." },
        { "{}", std::string(format_text) },
        { "\nabc", std::string(format_text) },
        { "\n70000", std::string(format_text) },
        { "\xff\n200", std::string(format_text) },
    };
    for (const auto& [output, text] : cases) {
        service.curl.set(".out", output);
        auto refused = sign_in(ampora::keychain::Secret("id"), ampora::keychain::Secret("secret"));
        ASSERT_FALSE(refused) << output;
        EXPECT_EQ(refused.error().message, text) << output;
    }
    service.curl.set(".exit", "7");
    EXPECT_EQ(sign_in(ampora::keychain::Secret("id"), ampora::keychain::Secret("secret")).error().message,
        "Cannot reach Netztransparenz. Try again later.");
}

TEST(NetzSignIn, AsksForTheMissingCredentialFirst)
{
    FakeService service;
    EXPECT_EQ(sign_in(std::nullopt, std::nullopt).error().message,
        "Add the Netztransparenz client ID in Settings → API keys.");
    EXPECT_EQ(sign_in(ampora::keychain::Secret("id"), std::nullopt).error().message,
        "Add the Netztransparenz client secret in Settings → API keys.");
    EXPECT_FALSE(service.curl.ran());
}

TEST(NetzRead, StatusesOfTheDataService)
{
    FakeService service;
    Token token { ampora::keychain::Secret("tok-en"), "Bearer" };
    const std::string url = "https://ds.example/api/v1/data/onlinehochrechnung/Solar/betrieblich/x/y";
    service.curl.set(".out", "\n204");
    auto empty = read(day, url, token, ampora::Clock::system());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->interval, std::nullopt);
    EXPECT_EQ(split_nul(service.curl.recorded(".args")),
        (std::vector<std::string> { "--disable", "--silent", "--proto", "=https", "--max-time", "18", "--max-filesize",
            "262144", "--write-out", "\n%{http_code}", "--header", "@-", "--header", "Accept: text/plain", url }));
    EXPECT_EQ(service.curl.recorded(".stdin"), "Authorization: Bearer tok-en\n");
    const std::pair<std::string, std::string_view> cases[] = {
        { "\n401",
            "Netztransparenz denied access. Check the client ID and secret in Settings → API keys. Check the "
            "client's access in the Netztransparenz portal." },
        { "\n429", "Netztransparenz reached its request limit. Try again later." },
        { "\n400", "Netztransparenz could not serve this projection (HTTP 400)." },
        { "\n20", "Netztransparenz could not serve this projection (HTTP 20)." },
    };
    for (const auto& [output, text] : cases) {
        service.curl.set(".out", output);
        EXPECT_EQ(read(day, url, token, ampora::Clock::system()).error().message, text) << output;
    }
    service.curl.set(".out", std::string(answer_limit + 16, 'x') + "\n200");
    service.curl.set(".hang", "");
    EXPECT_EQ(read(day, url, token, ampora::Clock::system()).error().message,
        "Cannot reach Netztransparenz. Try again later.");
}

TEST(NetzCapture, WithoutAClientIdEveryFuelSaysSo)
{
    FakeService service;
    KeysAre keys({});
    auto responses = projections_worker(day, std::nullopt, ampora::Clock::system());
    ASSERT_EQ(responses.size(), 3u);
    const std::string_view keys_in_order[] = { "netzSolar", "netzWindOnshore", "netzWindOffshore" };
    for (size_t at = 0; at < 3; ++at) {
        EXPECT_EQ(responses[at].key, keys_in_order[at]);
        EXPECT_EQ(responses[at].result.error().message, "Add the Netztransparenz client ID in Settings → API keys.");
        EXPECT_TRUE(responses[at].url->starts_with("https://ds.example/api/v1/data/onlinehochrechnung/"));
    }
    EXPECT_EQ(responses[1].name, "Netztransparenz · Operational onshore wind");
    EXPECT_FALSE(service.curl.ran());
    auto scoped = projections_worker(day, "netzWindOffshore", ampora::Clock::system());
    ASSERT_EQ(scoped.size(), 1u);
    EXPECT_EQ(scoped[0].key, "netzWindOffshore");
}

// Real curl and the TLS fakes: one sign-in, then the projection with the token on the wire.
TEST(NetzLoad, SignsInOnceAndReadsOverTls)
{
    LoopbackHttp identity(LoopbackHttp::Transport::Tls);
    LoopbackHttp data(LoopbackHttp::Transport::Tls);
    identity.answer("/users/connect/token",
        { 200,
            R"({"access_token": "canary-token", "token_type": "Bearer", "expires_in": 3600, "scope": "ntpStatistic.read_all_public"})" });
    const std::string path
        = "/api/v1/data/onlinehochrechnung/Windonshore/betrieblich/2025-03-30T00:00:00/2025-03-31T00:00:00";
    data.answer(
        path, { 200, "\xEF\xBB\xBF" + std::string(header) + row("2025-03-30", "00:00", "01:00", "1.234,5;2;3;4") });
    AddressesAre addresses([&](energy_snapshot::DirectAddresses& set) {
        set.netz_identity = identity.url("");
        set.netz_data = data.url("");
    });
    // Both fakes hold their own throwaway CA; curl is given one bundle with both.
    std::string bundle = ::testing::TempDir() + "/netz-ca.pem";
    {
        std::ofstream out(bundle);
        std::ifstream a(identity.ca_file()), b(data.ca_file());
        out << a.rdbuf() << b.rdbuf();
    }
    ::setenv("CURL_CA_BUNDLE", bundle.c_str(), 1);
    auto url = data_url(day, Fuel::WindOnshore, Product::Betrieblich);
    auto projection = load(
        day, *url, ampora::keychain::Secret("canary-id"), ampora::keychain::Secret("a&b=c"), ampora::Clock::system());
    ::unsetenv("CURL_CA_BUNDLE");
    ASSERT_TRUE(projection) << projection.error().message;
    EXPECT_EQ(projection->interval, 60u);
    EXPECT_EQ(projection->areas[0].values[0], 1234.5);
    auto signed_in = identity.seen();
    ASSERT_EQ(signed_in.size(), 1u);
    EXPECT_EQ(signed_in[0].method, "POST");
    EXPECT_EQ(signed_in[0].headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(signed_in[0].body, "grant_type=client_credentials&client_id=canary%2Did&client_secret=a%26b%3Dc");
    auto asked = data.seen();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].path, path);
    EXPECT_EQ(asked[0].headers["authorization"], "Bearer canary-token");
    EXPECT_EQ(ampora::json::write(projection->to_json()).find("canary"), std::string::npos);
}

}
}
