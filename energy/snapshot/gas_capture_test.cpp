#include "energy/snapshot/gas_capture.h"

#include "energy/services/direct_addresses.h"
#include "energy/services/provider_keys.h"
#include "tests/fakes/data_proxy.h"
#include "tests/fakes/fake_curl.h"
#include "tests/fakes/keyed_sources.h"
#include "tests/support/fake_curl_in_place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace quillon_lib::energy_snapshot::dated {
namespace {

using ampora::fakes::AddressesAre;
using ampora::fakes::DataProxy;
using ampora::fakes::KeysAre;
using ampora::fakes::LoopbackHttp;
using ampora::fakes::ProxyAt;
using ampora::fakes::split_nul;

constexpr const char* gas_day = "2026-01-05";
constexpr const char* day_before = "2026-01-04";

std::string gie_answer(const std::string& day)
{
    return R"({"data": [{"code": "EU", "children": [{"code": "AT", "name": "Austria", "gasDayStart": ")" + day
        + R"(", "status": "C", "full": 50.5, "gasInStorage": 40, "lngInventory": 100, "sendOut": 5}]}]})";
}

std::string gie_path(const std::string& day) { return "/api?date=" + day + "&size=300"; }

// The data proxy for the gas day and the two GIE services, on loopback.
struct GasServices {
    DataProxy proxy { gas_day };
    LoopbackHttp agsi;
    LoopbackHttp alsi;
    ProxyAt proxy_at { proxy.base() };
    AddressesAre direct_at { [this](DirectAddresses& set) {
        set.gie_agsi = agsi.url("");
        set.gie_alsi = alsi.url("");
        set.entsoe_web = "https://transparency.example";
    } };

    bool proxy_asked(const std::string& path) const
    {
        auto seen = proxy.seen();
        return std::ranges::any_of(
            seen, [&](const LoopbackHttp::Seen& request) { return request.path == "/api/" + path; });
    }
};

TEST(FetchGas, DirectAnswerOrProxyAndTheirLabels)
{
    const std::string no_key;
    struct Case {
        const char* what;
        std::string key;
        std::optional<LoopbackHttp::Answer> gie;
        std::optional<std::string> proxy_day;
        bool gie_asked;
        bool proxy_asked;
        std::string label;
        std::string taken_day;
        bool direct_url;
    };
    const std::string unavailable(proxy_instead_of_gie_label);
    const std::string direct(direct_gie_label);
    const std::string dated(dated_proxy_label);
    // A usable answer, one byte past the cap; its length is not announced.
    std::string padded = gie_answer(gas_day);
    padded.resize(gie_answer_limit + 1, ' ');
    LoopbackHttp::Answer chunked_flood { 200, padded };
    chunked_flood.framing = LoopbackHttp::Framing::Chunked;
    const Case cases[] = {
        { "no key", no_key, std::nullopt, std::nullopt, false, true, dated, gas_day, false },
        { "direct answer for the day", "k-1", LoopbackHttp::Answer { 200, gie_answer(gas_day) }, std::nullopt, true,
            false, direct, gas_day, true },
        { "a key with a line feed", "k\n1", std::nullopt, std::nullopt, false, true, unavailable, gas_day, false },
        { "direct a day behind, proxy on the day", "k-1", LoopbackHttp::Answer { 200, gie_answer(day_before) },
            std::nullopt, true, true, unavailable, gas_day, false },
        { "both a day behind", "k-1", LoopbackHttp::Answer { 200, gie_answer(day_before) }, day_before, true, true,
            direct, day_before, true },
        { "not JSON", "k-1", LoopbackHttp::Answer { 200, "<html>" }, std::nullopt, true, true, unavailable, gas_day,
            false },
        { "no data", "k-1", LoopbackHttp::Answer { 200, R"({"items": []})" }, std::nullopt, true, true, unavailable,
            gas_day, false },
        { "refused", "k-1", LoopbackHttp::Answer { 403, "", "Forbidden" }, std::nullopt, true, true, unavailable,
            gas_day, false },
        { "a later day", "k-1", LoopbackHttp::Answer { 200, gie_answer("2026-01-06") }, std::nullopt, true, true,
            unavailable, gas_day, false },
        { "past the size limit", "k-1", chunked_flood, std::nullopt, true, true, unavailable, gas_day, false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        GasServices services;
        if (test.gie)
            services.agsi.answer(gie_path(gas_day), *test.gie);
        if (test.proxy_day)
            services.proxy.answer(std::string("agsi/snapshot?date=") + gas_day,
                { 200, DataProxy::fixture("agsi_snapshot", *test.proxy_day) });
        std::map<KeyOwner, std::string> keys;
        if (!test.key.empty())
            keys[KeyOwner::Agsi] = test.key;
        KeysAre held(keys);
        auto gas = fetch_gas(gas_day, GasKind::Storage);
        ASSERT_TRUE(gas) << gas.error().detail;
        EXPECT_EQ(gas->label, test.label);
        EXPECT_EQ(gas->feed.gasDay, test.taken_day);
        EXPECT_EQ(gas->source.date, test.taken_day);
        EXPECT_EQ(gas->source.key, "storage");
        EXPECT_EQ(gas->source.name, "GIE AGSI+");
        EXPECT_EQ(gas->source.url,
            test.direct_url ? services.agsi.url(gie_path(test.taken_day))
                            : services.proxy.base() + "/agsi/snapshot?date=" + test.taken_day);
        auto gie_seen = services.agsi.seen();
        EXPECT_EQ(!gie_seen.empty(), test.gie_asked);
        if (!gie_seen.empty()) {
            EXPECT_EQ(gie_seen[0].path, gie_path(gas_day));
            EXPECT_EQ(gie_seen[0].headers["x-key"], test.key);
            EXPECT_EQ(gie_seen[0].headers["accept"], "application/json");
        }
        EXPECT_EQ(services.proxy_asked(std::string("agsi/snapshot?date=") + gas_day), test.proxy_asked);
    }
}

TEST(FetchGas, LngTriesItsOwnKeyThenTheStorageKey)
{
    for (bool own_key : { false, true }) {
        GasServices services;
        services.alsi.answer(gie_path(gas_day), { 200, gie_answer(gas_day) });
        std::map<KeyOwner, std::string> keys { { KeyOwner::Agsi, "storage-key" } };
        if (own_key)
            keys[KeyOwner::Alsi] = "lng-key";
        KeysAre held(keys);
        auto gas = fetch_gas(gas_day, GasKind::Lng);
        ASSERT_TRUE(gas) << gas.error().detail;
        EXPECT_EQ(gas->label, direct_gie_label);
        EXPECT_EQ(gas->source.key, "lng");
        EXPECT_EQ(gas->source.attribution, "Gas Infrastructure Europe · Aggregated LNG Storage Inventory");
        EXPECT_TRUE(services.agsi.seen().empty());
        auto seen = services.alsi.seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].headers["x-key"], own_key ? "lng-key" : "storage-key");
    }
}

TEST(FetchGas, KeyTravelsOnStandardInputOnlyAndNoSecretReachesCurl)
{
    testing::FakeProxyCurl curl(gie_answer(gas_day));
    AddressesAre direct([](DirectAddresses& set) {
        set.gie_agsi = "https://agsi.example";
        set.gie_alsi = "https://alsi.example";
        set.entsoe_web = "https://transparency.example";
    });
    KeysAre held(std::map<KeyOwner, std::string> { { KeyOwner::Agsi, "secret-key-0815" } });
    ::setenv("AGSI_API_KEY", "canary-agsi", 1);
    ::setenv("SSLKEYLOGFILE", "/tmp/canary-keys", 1);
    auto gas = fetch_gas(gas_day, GasKind::Storage);
    ::unsetenv("AGSI_API_KEY");
    ::unsetenv("SSLKEYLOGFILE");
    ASSERT_TRUE(gas) << gas.error().detail;
    EXPECT_EQ(gas->label, direct_gie_label);
    EXPECT_EQ(split_nul(curl.recorded(".args")),
        (std::vector<std::string> { "--disable", "--silent", "--show-error", "--fail", "--max-time", "18",
            "--max-filesize", "16777216", "--header", "@-", "--header", "accept: application/json",
            "https://agsi.example/api?date=2026-01-05&size=300" }));
    EXPECT_EQ(curl.recorded(".stdin"), "x-key: secret-key-0815\n");
    for (const std::string& variable : split_nul(curl.recorded(".env"))) {
        EXPECT_FALSE(variable.starts_with("AGSI_API_KEY=")) << variable;
        EXPECT_FALSE(variable.starts_with("SSLKEYLOGFILE=")) << variable;
    }
}

TEST(FetchGas, ProxyNotesWithoutADirectFeed)
{
    GasServices services;
    KeysAre held(std::map<KeyOwner, std::string> {});
    services.proxy.answer(std::string("agsi/snapshot?date=") + gas_day,
        { 200, R"({"gasDay": "2026-01-05", "sample": true, "countries": []})" });
    auto sample = fetch_gas(gas_day, GasKind::Storage);
    ASSERT_FALSE(sample);
    EXPECT_EQ(sample.error(), (FeedNote { "The source returned sample data.", gas_day, FeedOutcome::Sample }));

    services.proxy.answer(std::string("agsi/snapshot?date=") + gas_day, { 500, "", "Server Error" });
    auto failed = fetch_gas(gas_day, GasKind::Storage);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), (FeedNote { "The provider rejected the request.", std::nullopt, FeedOutcome::Error }));
}

TEST(ValidatedGas, TheTrialOfOneFeed)
{
    auto row = [](std::string status) {
        GasRow made;
        made.code = "AT";
        made.name = "Austria";
        made.gasDayStart = gas_day;
        made.status = std::move(status);
        made.full = 50;
        return made;
    };
    struct Case {
        const char* what;
        GasFeed feed;
        std::optional<FeedNote> note;
    };
    const FeedNote no_readings { "The source returned no country readings.", std::nullopt, FeedOutcome::NoData };
    const Case cases[] = {
        { "passes", { gas_day, { row("C") }, false }, std::nullopt },
        { "an earlier day passes",
            { day_before, { [&] {
                 GasRow earlier = row("E");
                 earlier.gasDayStart = day_before;
                 return earlier;
             }() },
                false },
            std::nullopt },
        { "not a day", { "2026-02-30", { row("C") }, false },
            FeedNote { "Invalid observation day: 2026-02-30", std::nullopt, FeedOutcome::Error } },
        { "sample", { gas_day, { row("C") }, true },
            FeedNote { "The source returned sample data.", gas_day, FeedOutcome::Sample } },
        { "a later day", { "2026-01-06", { row("C") }, false },
            FeedNote { "The source returned 2026-01-06. No readings were saved for 2026-01-05.", "2026-01-06",
                FeedOutcome::OtherDay } },
        { "no rows", { gas_day, {}, false }, no_readings },
        { "no figure", { gas_day, { row("N") }, false }, no_readings },
        { "an adder fault", { gas_day, { row("X") }, false },
            FeedNote { "Unknown Gas storage reporting status: X", std::nullopt, FeedOutcome::Error } },
    };
    for (const Case& test : cases)
        EXPECT_EQ(validated_gas(gas_day, GasKind::Storage, "storage", test.feed), test.note) << test.what;
}

}
}
