#include "energy/services/fetch.h"

#include "energy/services/proxy_settings.h"
#include "tests/fakes/data_proxy.h"
#include "tests/fakes/fake_curl.h"
#include "tests/support/fake_curl_in_place.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace quillon_lib::energy_snapshot {
namespace {

using ampora::fakes::DataProxy;
using ampora::fakes::LoopbackHttp;
using ampora::fakes::ProxyAt;
using ampora::fakes::split_nul;
using testing::FakeProxyCurl;

TEST(ProxyFetch, CurlGetsNineArgumentsNoInputAndNoSecrets)
{
    FakeProxyCurl curl(R"({"latestCompleteDay":null})");
    ::setenv("ENTSOE_API_KEY", "canary-4711", 1);
    ::setenv("SSLKEYLOGFILE", "/tmp/canary-keys", 1);
    ::setenv("HTTPS_PROXY", "http://127.0.0.1:3128", 1);
    auto status = fetch<ElectricityStatus>("entsoe/status");
    ::unsetenv("ENTSOE_API_KEY");
    ::unsetenv("SSLKEYLOGFILE");
    ::unsetenv("HTTPS_PROXY");
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_FALSE(status->latestCompleteDay);
    EXPECT_EQ(split_nul(curl.recorded(".args")),
        (std::vector<std::string> { "--disable", "--silent", "--fail", "--compressed", "--max-time", "15",
            "--max-filesize", "2097152", "https://proxy.example/api/entsoe/status" }));
    std::string environment = curl.recorded(".env");
    EXPECT_EQ(environment.find("canary"), std::string::npos);
    EXPECT_NE(environment.find("HTTPS_PROXY=http://127.0.0.1:3128"), std::string::npos);
    EXPECT_EQ(curl.recorded(".stdin"), "");
}

TEST(ProxyFetch, ExitCodesBecomeSentences)
{
    struct Case {
        std::string file;
        std::string content;
        std::string error;
    } cases[] = {
        { ".exit", "6", "The provider could not be reached." },
        { ".exit", "7", "The provider could not be reached." },
        { ".exit", "22", "The provider rejected the request." },
        { ".exit", "28", "The provider timed out." },
        { ".exit", "63", "The provider request failed." },
        { ".exit", "1", "The provider request failed." },
        { ".signal", "KILL", "The provider request failed." },
        { ".signal", "SEGV", "The provider request failed." },
    };
    for (const auto& c : cases) {
        FakeProxyCurl curl(R"({"latestCompleteDay":"2026-01-05"})");
        curl.set(c.file, c.content);
        auto status = fetch<ElectricityStatus>("entsoe/status");
        ASSERT_FALSE(status) << c.file << c.content;
        EXPECT_EQ(status.error().message, c.error) << c.file << c.content;
    }
    ProxyAt missing(FakeProxyCurl::base, "/nonexistent/curl");
    auto unstarted = fetch<ampora::json::Value>("entsoe/status");
    ASSERT_FALSE(unstarted);
    EXPECT_EQ(unstarted.error().message, "Could not start the provider request.");
}

TEST(ProxyFetch, AHangingCurlOverTheCapIsKilled)
{
    FakeProxyCurl curl(std::string(proxy_answer_limit + 1, ' '));
    curl.set(".hang", "");
    auto body = fetch_body("entsoe/status");
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().message, "The provider response could not be read within the size limit.");
}

// A JSON string document of exactly `size` bytes.
std::string json_text_of_size(size_t size) { return "\"" + std::string(size - 2, 'a') + "\""; }

TEST(ProxyFetch, RealCurlAnswersAreCappedAndDecoded)
{
    DataProxy service("2026-01-05");
    ProxyAt proxy(service.base());
    using Framing = LoopbackHttp::Framing;
    using Encoding = LoopbackHttp::Encoding;
    const std::string limit = "The provider response could not be read within the size limit.";
    const std::string invalid = "The provider returned an invalid response.";
    const std::string rejected = "The provider rejected the request.";
    struct Case {
        std::string name;
        LoopbackHttp::Answer answer;
        std::string error;
    } cases[] = {
        { "exact", { 200, json_text_of_size(proxy_answer_limit) }, "" },
        { "exact-chunked", { 200, json_text_of_size(proxy_answer_limit), "OK", false, Framing::Chunked }, "" },
        { "over-chunked", { 200, json_text_of_size(proxy_answer_limit + 1), "OK", false, Framing::Chunked }, limit },
        { "over-gzip",
            { 200, json_text_of_size(8 * proxy_answer_limit), "OK", false, Framing::Chunked, Encoding::Gzip }, limit },
        { "small-gzip", { 200, R"({"a":1})", "OK", false, Framing::Length, Encoding::Gzip }, "" },
        // The announced length is over curl's own limit, which it refuses before reading.
        { "over-announced", { 200, json_text_of_size(proxy_answer_limit + 1) }, "The provider request failed." },
        { "empty", { 200, "" }, invalid },
        { "doubled", { 200, "{} {}" }, invalid },
        { "trailing", { 200, "{} x" }, invalid },
        { "redirect",
            { 302, R"({"moved":true})", "Found", false, Framing::Length, Encoding::Identity,
                { { "Location", "/api/elsewhere" } } },
            "" },
        { "missing", { 404, "{}", "Not Found" }, rejected },
        { "broken", { 500, "{}", "Internal Server Error" }, rejected },
    };
    for (const auto& c : cases) {
        service.answer("case/" + c.name, c.answer);
        auto value = fetch<ampora::json::Value>("case/" + c.name);
        EXPECT_EQ(value ? std::string() : value.error().message, c.error) << c.name;
    }
    auto redirected = fetch<ampora::json::Value>("case/redirect");
    ASSERT_TRUE(redirected);
    EXPECT_EQ(ampora::json::write(*redirected), R"({"moved":true})");
    for (const auto& seen : service.seen())
        EXPECT_NE(seen.path, "/api/elsewhere");
}

TEST(ProxyFetch, HttpsWithATestCaTheChildInherits)
{
    DataProxy service("2026-01-05", LoopbackHttp::Transport::Tls);
    ProxyAt proxy(service.base());
    ASSERT_TRUE(service.base().starts_with("https://127.0.0.1:"));
    auto untrusted = fetch<ElectricityStatus>("entsoe/status");
    ASSERT_FALSE(untrusted);
    EXPECT_EQ(untrusted.error().message, "The provider request failed.");
    ::setenv("CURL_CA_BUNDLE", service.http().ca_file().c_str(), 1);
    auto status = fetch<ElectricityStatus>("entsoe/status");
    ::unsetenv("CURL_CA_BUNDLE");
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(status->latestCompleteDay, "2026-01-05");
}

TEST(ProxyFetch, UnreachableHostIsNamed)
{
    ProxyAt proxy("http://127.0.0.1:1/api");
    auto status = fetch<ElectricityStatus>("entsoe/status");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, "The provider could not be reached.");
}

TEST(ProxyFetch, RecordsAreDecodedStrictly)
{
    DataProxy service("2026-01-05");
    ProxyAt proxy(service.base());
    auto gas = fetch<GasFeed>("agsi/snapshot");
    ASSERT_TRUE(gas) << gas.error().message;
    EXPECT_EQ(gas->countries.size(), 3u);
    EXPECT_EQ(gas->countries[0].full, 78.42);
    EXPECT_FALSE(gas->countries[2].full);
    auto prices = fetch<PriceFeed>("power/latest?date=2026-01-05");
    ASSERT_TRUE(prices) << prices.error().message;
    EXPECT_EQ(prices->zones.size(), 4u);
    auto table = fetch<ElectricityFeed>("entsoe/table?date=2026-01-05");
    ASSERT_TRUE(table) << table.error().message;
    EXPECT_EQ(table->rows[3].coverage, 0.999);
    auto board = fetch<ampora::json::Value>("entsoe/board?date=2026-01-05");
    ASSERT_TRUE(board) << board.error().message;
    for (std::string_view bad :
        {
            R"({"gasDay":"2026-01-05","countries":[]})",
            R"({"gasDay":"2026-01-05","countries":[],"sample":null})",
            R"({"gasDay":"2026-01-05","countries":[],"sample":false,"sample":false})",
            R"({"gasDay":"2026-01-05","countries":[{"code":"AT","name":"A","gasDayStart":"d","status":"C","full":"1"}],"sample":false})",
        }) {
        service.answer("agsi/snapshot", { 200, std::string(bad) });
        auto refused = fetch<GasFeed>("agsi/snapshot");
        ASSERT_FALSE(refused) << bad;
        EXPECT_EQ(refused.error().message, "The provider returned an invalid response.");
    }
    ASSERT_EQ(service.seen().size(), 8u);
    EXPECT_EQ(service.seen()[0].path, "/api/agsi/snapshot");
}

}
}
