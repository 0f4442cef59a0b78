// The program's own source table run whole: every switch on, each national service a loopback fake
// (Fingrid's over TLS with a saved key), the feed results in table order.
#include "energy/snapshot/provider_keys.h"
#include "energy/sources/elexon.h"
#include "energy/sources/elia.h"
#include "energy/sources/energinet.h"
#include "energy/sources/fingrid.h"
#include "energy/sources/national_addresses.h"
#include "energy/sources/supplemental_load.h"
#include "tests/fakes/loopback_http.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot::supplemental {
namespace {

using namespace std::chrono;
using ampora::fakes::LoopbackHttp;
using ampora::json::Value;

constexpr year_month_day load_day { year(2026), month(1), day(20) };

std::string path_of(const std::string& url, const LoopbackHttp& http) { return url.substr(http.url("").size()); }

TEST(SupplementalSources, LoadWithEverySwitchOn)
{
    LoopbackHttp plain;
    LoopbackHttp tls(LoopbackHttp::Transport::Tls);
    NationalAddresses previous = testing::replace_national_addresses(
        { plain.url(""), plain.url(""), plain.url(""), tls.url(""), plain.url("") });
    KeyLookup previous_keys = set_key_lookup([](KeyOwner owner) -> std::optional<ampora::keychain::Secret> {
        if (owner == KeyOwner::Fingrid)
            return ampora::keychain::Secret("fingrid-load-key");
        return std::nullopt;
    });
    ::setenv("CURL_CA_BUNDLE", tls.ca_file().c_str(), 1);

    Value energinet = { { "total", 1 }, { "dataset", "GenerationProdTypeExchange" },
        { "records",
            Value::array({ { { "PriceArea", "DK1" }, { "TimeUTC", "2026-01-20T04:00:00" }, { "Version", "Final" },
                { "GrossCon", 2000 } } }) } };
    plain.answer(path_of(Request::energinet(load_day)->url, plain), { .body = energinet.dump() });
    Value elexon = { { "data",
        Value::array({ { { "dataset", "FUELHH" }, { "settlementDate", "2026-01-20" }, { "settlementPeriod", 1 },
            { "startTime", "2026-01-20T00:00:00Z" }, { "fuelType", "WIND" }, { "publishTime", "2026-01-20T00:20:00Z" },
            { "generation", 8000 } } }) } };
    plain.answer(path_of(Request::elexon(load_day)->url, plain), { .body = elexon.dump() });
    Value gas = { { "total", 1 }, { "dataset", "GasDailyBalancingPrice" },
        { "records", Value::array({ { { "GasDay", "2026-01-20T00:00:00" }, { "NeutralGasPriceDKK_kWh", 0.3 } } }) } };
    plain.answer(path_of(*dk_gas::url(load_day), plain), { .body = gas.dump() });
    plain.answer(path_of(*elia::url(load_day), plain),
        { .body = Value { { "total_count", 0 }, { "results", Value::array() } }.dump() });
    Value fingrid = { { "data",
                          Value::array({ { { "datasetId", 124 }, { "startTime", "2026-01-20T00:00:00Z" },
                              { "endTime", "2026-01-20T01:00:00Z" }, { "value", 9000 } } }) },
        { "pagination", { { "total", 1 } } } };
    tls.answer(path_of(*fingrid::url(load_day), tls), { .body = fingrid.dump() });

    device_settings::EnabledSources settings;
    settings.switches.fill(true);
    Filed filed = load("2026-01-20", settings, std::nullopt, program_sources());
    ::unsetenv("CURL_CA_BUNDLE");
    set_key_lookup(std::move(previous_keys));
    testing::replace_national_addresses(previous);

    std::vector<std::string> keys;
    for (const FeedResult& result : filed.feedResults)
        keys.push_back(result.key);
    EXPECT_EQ(keys,
        (std::vector<std::string> {
            "energinet", "elexon", "copernicusPecd", "desnzFuel", "energinetGas", "nveReservoir", "elia", "fingrid" }));
    for (const FeedResult& result : filed.feedResults)
        EXPECT_NE(result.outcome, FeedOutcome::Error) << result.key << ": " << result.detail;
    // The built-in quarter and week carry no figures for this day (see data/SOURCES.md); Elia sent nothing.
    EXPECT_EQ(filed.feedResults[3].outcome, FeedOutcome::NoData);
    EXPECT_EQ(filed.feedResults[5].outcome, FeedOutcome::NoData);
    EXPECT_EQ(filed.feedResults[6].outcome, FeedOutcome::NoData);
    std::vector<std::string> sources;
    for (const EnergySource& source : filed.sources)
        sources.push_back(source.key);
    EXPECT_EQ(
        sources, (std::vector<std::string> { "energinet", "elexon", "copernicusPecd", "energinetGas", "fingrid" }));
    EXPECT_EQ(filed.supplementalReadings.back().source, "fingrid");
    EXPECT_EQ(filed.supplementalReadings.back().value, 9000.0);
    auto seen = tls.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].headers["x-api-key"], "fingrid-load-key");
}

}
}
