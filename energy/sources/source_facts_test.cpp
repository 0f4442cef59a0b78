// Tests that the built-in source table reads whole and that what the program derives from it holds.
#include "energy/sources/source_facts.h"

#include "energy/sources/enabled_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quillon_lib::energy_snapshot {
namespace {

using device_settings::Source;

TEST(SourceFacts, SwitchesFollowTheEnumeration)
{
    // A stored array of switches is read by position, so the enumeration must name the table's switches
    // in the table's order.
    const std::pair<Source, std::string_view> expected[] = {
        { Source::Eex, "eex" },
        { Source::Energinet, "energinet" },
        { Source::Elexon, "elexon" },
        { Source::DesnzFuel, "desnzFuel" },
        { Source::EnerginetGas, "energinetGas" },
        { Source::Elia, "elia" },
        { Source::Fingrid, "fingrid" },
        { Source::Zenthal, "zenthal" },
        { Source::EmodnetWind, "emodnetWind" },
        { Source::Repd, "repd" },
        { Source::NveReservoir, "nveReservoir" },
        { Source::NetzProjections, "netzProjections" },
    };
    ASSERT_EQ(switch_names().size(), std::size(expected));
    for (const auto& [source, name] : expected) {
        EXPECT_EQ(device_settings::source_name(source), name);
        EXPECT_EQ(device_settings::source_of(name), source);
    }
    EXPECT_EQ(device_settings::source_of("Elia"), std::nullopt);
}

TEST(SourceFacts, ListingsNameEveryWorkersFeedsAndTheOthers)
{
    EXPECT_EQ(std::vector(core_feeds().begin(), core_feeds().end()),
        (std::vector<std::string_view> { "storage", "lng", "electricity", "prices", "generationWeek" }));
    EXPECT_EQ(std::set(further_feeds().begin(), further_feeds().end()),
        (std::set<std::string_view> { "eex", "elia", "elexon", "fingrid", "zenthal", "energinet", "desnzFuel",
            "netzSolar", "marketBoard", "energinetGas", "nveReservoir", "copernicusPecd", "netzWindOnshore",
            "netzWindOffshore" }));
    // The capture runs and files the workers in this order.
    std::vector<std::string_view> worker_feeds;
    for (const WorkerFacts& facts : worker_facts())
        worker_feeds.insert(worker_feeds.end(), facts.feeds.begin(), facts.feeds.end());
    EXPECT_EQ(worker_feeds,
        (std::vector<std::string_view> { "energinet", "elexon", "copernicusPecd", "desnzFuel", "energinetGas",
            "nveReservoir", "elia", "zenthal", "fingrid", "netzSolar", "netzWindOnshore", "netzWindOffshore" }));
    for (const WorkerFacts& facts : worker_facts()) {
        for (std::string_view feed : facts.feeds)
            EXPECT_EQ(worker_of_feed(feed), &facts) << feed;
        if (facts.switch_name) {
            EXPECT_TRUE(device_settings::source_of(*facts.switch_name)) << facts.key;
        }
    }
    EXPECT_EQ(worker_of_feed("netzWindOffshore")->key, "netzProjections");
    EXPECT_EQ(worker_of_feed("copernicusPecd")->switch_name, std::nullopt);
    EXPECT_EQ(worker_of_feed("marketBoard"), nullptr);
}

}
}
