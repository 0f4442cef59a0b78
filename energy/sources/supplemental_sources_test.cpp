// The program's own source table run whole: every switch on, each service a loopback fake (Fingrid,
// the live prices and the projections over TLS with saved keys), the feed results in table order.
#include "energy/services/provider_keys.h"
#include "energy/sources/elexon.h"
#include "energy/sources/elia.h"
#include "energy/sources/energinet.h"
#include "energy/sources/fingrid.h"
#include "energy/sources/national_addresses.h"
#include "energy/sources/reading_check.h"
#include "energy/sources/supplemental_load.h"
#include "tests/fakes/keyed_sources.h"
#include "tests/fakes/live_sources.h"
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
    NationalAddresses at = testing::every_service_at(plain.url(""));
    at["fingrid"] = tls.url("");
    NationalAddresses previous = testing::replace_national_addresses(std::move(at));
    ampora::fakes::LivePriceService zenthal("2026-01-20");
    ampora::fakes::NetzServices netz("2026-01-20", "token-for-the-load");
    ampora::fakes::AddressesAre addresses([&](DirectAddresses& set) {
        set.zenthal = zenthal.base();
        set.netz_identity = netz.identity.url("");
        set.netz_data = netz.data.url("");
    });
    ampora::fakes::KeysAre keys({ { KeyOwner::Fingrid, "fingrid-load-key" }, { KeyOwner::Zenthal, "live-key" },
        { KeyOwner::NetzClientId, "client" }, { KeyOwner::NetzClientSecret, "secret" } });
    std::string bundle = ::testing::TempDir() + "/every-source-ca.pem";
    ampora::fakes::write_ca_bundle(bundle, { &tls, &zenthal.http(), &netz.identity, &netz.data });
    ::setenv("CURL_CA_BUNDLE", bundle.c_str(), 1);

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
    Filed filed = load(ampora::utc::Day(load_day), settings, std::nullopt, program_sources());
    ::unsetenv("CURL_CA_BUNDLE");
    testing::replace_national_addresses(previous);

    std::vector<std::string> filed_keys;
    for (const FeedResult& result : filed.feedResults)
        filed_keys.push_back(result.key);
    EXPECT_EQ(filed_keys,
        (std::vector<std::string> { "energinet", "elexon", "copernicusPecd", "desnzFuel", "energinetGas",
            "nveReservoir", "elia", "zenthal", "fingrid", "netzSolar", "netzWindOnshore", "netzWindOffshore" }));
    for (const FeedResult& result : filed.feedResults)
        EXPECT_NE(result.outcome, FeedOutcome::Error) << result.key << ": " << result.detail;
    // The built-in climate normals hold no figure (see data/SOURCES.md); the built-in quarter (2025 Q4) and the
    // built-in week do; Elia sent nothing.
    EXPECT_EQ(filed.feedResults[2].outcome, FeedOutcome::NoData);
    EXPECT_EQ(filed.feedResults[3].outcome, FeedOutcome::Reported);
    EXPECT_EQ(filed.feedResults[5].outcome, FeedOutcome::Reported);
    EXPECT_EQ(filed.feedResults[6].outcome, FeedOutcome::NoData);
    std::vector<std::string> sources;
    for (const EnergySource& source : filed.sources)
        sources.push_back(source.key);
    EXPECT_EQ(sources,
        (std::vector<std::string> { "energinet", "elexon", "desnzFuel", "energinetGas", "nveReservoir", "zenthal",
            "fingrid", "netzSolar", "netzWindOnshore", "netzWindOffshore" }));
    // Every worker's readings stand where and in what the source table says.
    for (const Reading& reading : filed.supplementalReadings)
        EXPECT_EQ(reading_mismatch(reading.source, reading), std::nullopt);
    auto fingrid_reading = std::ranges::find(filed.supplementalReadings, std::string("fingrid"), &Reading::source);
    ASSERT_NE(fingrid_reading, filed.supplementalReadings.end());
    EXPECT_EQ(fingrid_reading->value, 9000.0);
    EXPECT_EQ(netz.identity.seen().size(), 1u);
    EXPECT_EQ(netz.data.seen().size(), 3u);
    auto seen = tls.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].headers["x-api-key"], "fingrid-load-key");
}

}
}
