// The capture's load with every switch on, the live-price and projection workers going through
// real curl to the TLS fakes: readings, sources and feed results filed in table order.
#include "energy/sources/supplemental_load.h"

#include "tests/fakes/keyed_sources.h"
#include "tests/fakes/live_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace quillon_lib::energy_snapshot::supplemental {
namespace {

using ampora::fakes::AddressesAre;
using ampora::fakes::KeysAre;

TEST(SupplementalLoad, EverySwitchOnFilesTheKeyedSourcesInTableOrder)
{
    const std::string day = "2025-03-30";
    ampora::fakes::LivePriceService zenthal(day);
    ampora::fakes::NetzServices netz(day, "token-for-the-load");
    AddressesAre addresses([&](DirectAddresses& set) {
        set.zenthal = zenthal.base();
        set.netz_identity = netz.identity.url("");
        set.netz_data = netz.data.url("");
    });
    KeysAre keys({ { KeyOwner::Zenthal, "live-key" }, { KeyOwner::NetzClientId, "client" },
        { KeyOwner::NetzClientSecret, "secret" } });
    std::string bundle = ::testing::TempDir() + "/live-sources-load-ca.pem";
    ampora::fakes::write_ca_bundle(bundle, { &zenthal.http(), &netz.identity, &netz.data });
    ::setenv("CURL_CA_BUNDLE", bundle.c_str(), 1);
    device_settings::EnabledSources settings;
    settings.switches.fill(true);
    Filed filed = load(day, settings, std::nullopt, program_sources());
    ::unsetenv("CURL_CA_BUNDLE");

    const std::vector<std::string> mine = { "zenthal", "netzSolar", "netzWindOnshore", "netzWindOffshore" };
    std::vector<const FeedResult*> feeds;
    for (const FeedResult& feed : filed.feedResults)
        if (std::ranges::find(mine, feed.key) != mine.end())
            feeds.push_back(&feed);
    ASSERT_EQ(feeds.size(), 4u);
    for (size_t at = 0; at < 4; ++at)
        EXPECT_EQ(feeds[at]->key, mine[at]);
    EXPECT_EQ(feeds[0]->status, FeedStatus::Available) << feeds[0]->detail;
    EXPECT_EQ(feeds[1]->status, FeedStatus::Partial) << feeds[1]->detail;
    EXPECT_TRUE(feeds[1]->detail.starts_with(
        "Netztransparenz · Operational solar · 0/4 series have all expected intervals. Netztransparenz operational "
        "projection."))
        << feeds[1]->detail;

    std::vector<const Reading*> live;
    size_t projected = 0;
    for (const Reading& reading : filed.supplementalReadings) {
        if (reading.source == "zenthal")
            live.push_back(&reading);
        if (reading.metric == "operationalProjection")
            ++projected;
    }
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->place, "NO5");
    EXPECT_EQ(live[0]->value, 57.25);
    EXPECT_EQ(live[0]->present, 24u);
    EXPECT_EQ(projected, 12u);
    EXPECT_EQ(netz.identity.seen().size(), 1u);
    EXPECT_EQ(netz.data.seen().size(), 3u);
}

}
}
