// The built-in editions: they read and validate, load lazily one slot at a time, and a broken one stops the program.
#include "energy/catalogue/infrastructure/edition.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <set>

namespace infrastructure = quillon_lib::library::infrastructure;

namespace {

std::string gzipped(std::string_view text)
{
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

infrastructure::Edition repd_from(std::string_view text)
{
    std::string gzip = gzipped(text);
    return infrastructure::repd_edition(std::as_bytes(std::span(gzip)));
}

constexpr std::string_view two_records
    = R"([{"id":"b","name":"n","country":"XX","kind":"hydro","technology":"t","coordinates":[1,2],"source":"s","sourceUrl":"https://e.org/","vintage":"v","status":"s"},)"
      R"({"id":"a","name":"n","country":"XX","kind":"hydro","technology":"t","coordinates":[1,2],"capacity":{"value":1,"unit":"MW"},"source":"s","sourceUrl":"https://e.org/","vintage":"v","status":"s","details":{"x":1}}])";

// Made-up records in each edition's form, with every id form, kind, unit and details key the
// editions use.
constexpr std::string_view main_fixture = R"([
{"id":"wri-gppd:T1","name":"Test plant","country":"AL","kind":"generation","technology":"Other","coordinates":[19.4,40.5],"capacity":{"value":98.0,"unit":"MW"},"source":"s","sourceUrl":"https://example.org/1","vintage":"v","status":"s","details":{"commissioningYear":2011,"coordinateAccuracy":"a","otherFuels":"Gas","owner":"o"}},
{"id":"jrc-hydro:H1","name":"Test dam","country":"CH","kind":"hydro","technology":"Reservoir hydro","coordinates":[7.4,46.1],"capacity":{"value":20.0,"unit":"MW"},"source":"s","sourceUrl":"https://example.org/2","vintage":"v","status":"s","details":{"averageAnnualGenerationGwh":14,"coordinateAccuracy":"a","nominalHeadM":17,"pumpingMw":3.5,"reservoirVolumeMillionM3":40,"storageCapacityMwh":176}},
{"id":"scigrid:T_0","name":"Test store","country":"DE","kind":"storage","technology":"Gas storage","coordinates":[8.5,52.6],"capacity":{"value":39.0,"unit":"million m³"},"source":"s","sourceUrl":"https://example.org/3","vintage":"v","status":"s","details":{"coordinateAccuracy":"a","injectionMillionM3PerDay":3.0,"withdrawalMillionM3PerDay":4.0}},
{"id":"scigrid:T_1","name":"Test store 2","country":"XX","kind":"storage","technology":"Gas storage","coordinates":[13.1,48.0],"capacity":null,"source":"s","sourceUrl":"https://example.org/4","vintage":"v","status":"s","details":{"coordinateAccuracy":"a"}},
{"id":"gem:T1","name":"Test terminal","country":"NL","kind":"lng","technology":"LNG import terminal","coordinates":[4.0,52.0],"capacity":{"value":8.5,"unit":"Mt/year"},"source":"s","sourceUrl":"https://example.org/5","vintage":"v","status":"s","details":{"coordinateAccuracy":"a","facilityType":"Import","floating":false,"projectPhase":"p","sourceStatus":"s","sourceUpdated":"u","terminalId":"t"}}
])";
constexpr std::string_view repd_fixture
    = R"([{"id":"repd:2026q3:1","name":"Test array","country":"GB","kind":"planning","technology":"Solar","coordinates":[-1.9,56.6],"capacity":{"value":10.0,"unit":"MW"},"source":"s","sourceUrl":"https://example.org/6","vintage":"v","status":"Operational","details":{"coLocation":"c","nation":"Scotland","operator":"o","planningReference":"r","previousApplication":"p","projectPhase":"p","revisedApplication":"r","sourceNotes":"n","sourceRecordId":"1","sourceUpdated":"u","storageType":"t"}},)"
      R"({"id":"repd:2026q3:2","name":"Test site","country":"GB","kind":"planning","technology":"Wind","coordinates":[-1.3,60.3],"capacity":null,"source":"s","sourceUrl":"https://example.org/7","vintage":"v","status":"Abandoned","details":{"nation":"Wales","operator":"o","projectPhase":"p","sourceRecordId":"2","sourceUpdated":"u"}}])";
constexpr std::string_view wind_fixture = R"([
{"id":"emodnet-wind:20260710:pt:1","name":"Test farm","country":"DK","kind":"generation","technology":"Offshore wind","coordinates":[7.8,55.5],"capacity":{"value":16.0,"unit":"MW"},"source":"s","sourceUrl":"https://example.org/8","vintage":"v","status":"Production","details":{"capacityNote":"c","commissioningYear":2002,"coordinateAccuracy":"a","facilityType":"f","sourceNotes":"n","sourceRecordId":"1","sourceUpdated":"u","turbines":8}}
])";

void expect_valid(const infrastructure::Edition& edition, std::string_view prefix)
{
    for (const auto& [id, asset] : edition) {
        EXPECT_EQ(id, asset.id);
        EXPECT_TRUE(id.starts_with(prefix)) << id;
        auto valid = asset.validate();
        EXPECT_TRUE(valid) << id << ": " << valid.error().message;
        EXPECT_TRUE(asset.details) << id;
    }
}

}

TEST(InfrastructureEdition, EveryRecordFormReadsAndValidates)
{
    const infrastructure::Edition main = infrastructure::edition(main_fixture);
    const infrastructure::Edition repd = repd_from(repd_fixture);
    const infrastructure::Edition wind = infrastructure::edition(wind_fixture);
    EXPECT_EQ(main.size(), 5u);
    EXPECT_EQ(repd.size(), 2u);
    EXPECT_EQ(wind.size(), 1u);
    expect_valid(main, "");
    expect_valid(repd, "repd:");
    expect_valid(wind, "emodnet-wind:");

    std::set<std::string> kinds, units, keys;
    for (const infrastructure::Edition* edition : { &main, &repd, &wind }) {
        for (const auto& [id, asset] : *edition) {
            kinds.insert(asset.kind);
            if (asset.capacity)
                units.insert(asset.capacity->unit);
            for (const auto& [key, value] : *asset.details)
                keys.insert(key);
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string> { "generation", "hydro", "lng", "planning", "storage" }));
    EXPECT_EQ(units, (std::set<std::string> { "MW", "Mt/year", "million m³" }));
    EXPECT_EQ(keys,
        (std::set<std::string> { "averageAnnualGenerationGwh", "capacityNote", "coLocation", "commissioningYear",
            "coordinateAccuracy", "facilityType", "floating", "injectionMillionM3PerDay", "nation", "nominalHeadM",
            "operator", "otherFuels", "owner", "planningReference", "previousApplication", "projectPhase", "pumpingMw",
            "reservoirVolumeMillionM3", "revisedApplication", "sourceNotes", "sourceRecordId", "sourceStatus",
            "sourceUpdated", "storageCapacityMwh", "storageType", "terminalId", "turbines",
            "withdrawalMillionM3PerDay" }));
    EXPECT_FALSE(main.at("scigrid:T_1").capacity);
    EXPECT_EQ(repd.at("repd:2026q3:1").details->at("nation"), "Scotland");
}

// Counts of the editions scripts/make-main-edition and scripts/make-repd-edition write from the public copies.
TEST(InfrastructureEdition, BuiltInEditionsHoldThePublicCopies)
{
    const infrastructure::Edition& main = infrastructure::main_edition();
    expect_valid(main, "");
    expect_valid(infrastructure::repd(), "repd:2021Q2:");
    // The EMODnet release of 2026-01-27: its wind farms, each a generation record in one of the phases.
    const infrastructure::Edition& wind = infrastructure::offshore_wind();
    expect_valid(wind, "emodnet-wind:20260127:");
    EXPECT_EQ(wind.size(), 904u);
    std::map<std::string, size_t> phases;
    std::set<std::string> wind_countries;
    for (const auto& [id, asset] : wind) {
        EXPECT_EQ(asset.technology, "Offshore wind") << id;
        ++phases[asset.status];
        wind_countries.insert(asset.country);
    }
    EXPECT_EQ(phases,
        (std::map<std::string, size_t> { { "Approved", 57 }, { "Construction", 21 }, { "Dismantled", 24 },
            { "Planned", 654 }, { "Production", 148 } }));
    EXPECT_EQ(wind_countries.size(), 19u);

    const std::set<std::string> atlas { "AL", "AT", "BA", "BE", "BG", "BY", "CH", "CY", "CZ", "DE", "DK", "EE", "ES",
        "FI", "FR", "GB", "GR", "HR", "HU", "IE", "IT", "LT", "LU", "LV", "MD", "ME", "MK", "MT", "NL", "NO", "PL",
        "PT", "RO", "RS", "SE", "SI", "SK", "TR", "UA", "XK" };
    std::map<std::string, size_t> by_kind, by_source;
    std::map<std::pair<std::string, std::string>, size_t> by_country;
    std::set<std::string> countries;
    for (const auto& [id, asset] : main) {
        ++by_kind[asset.kind];
        ++by_source[id.substr(0, id.find(':'))];
        ++by_country[{ asset.country, asset.kind }];
        countries.insert(asset.country);
    }
    EXPECT_EQ(main.size(), 12102u);
    EXPECT_EQ(
        by_source, (std::map<std::string, size_t> { { "jrc-hydro", 4062 }, { "scigrid", 253 }, { "wri-gppd", 7787 } }));
    EXPECT_EQ(by_kind,
        (std::map<std::string, size_t> {
            { "generation", 7040 }, { "hydro", 4809 }, { "lng", 28 }, { "storage", 225 } }));
    EXPECT_EQ(countries.size(), 40u);
    EXPECT_TRUE(std::ranges::includes(atlas, countries));
    using Count = std::map<std::pair<std::string, std::string>, size_t>::value_type;
    for (const Count& expected : std::initializer_list<Count> { { { "DE", "generation" }, 870 },
             { { "DE", "hydro" }, 811 }, { { "DE", "storage" }, 70 }, { { "GB", "generation" }, 2425 },
             { { "GB", "lng" }, 4 }, { { "GR", "hydro" }, 26 }, { { "GR", "lng" }, 1 }, { { "XK", "generation" }, 4 },
             { { "XK", "hydro" }, 2 }, { { "MT", "lng" }, 1 }, { { "NO", "hydro" }, 1134 } })
        EXPECT_EQ(by_country[expected.first], expected.second) << expected.first.first << " " << expected.first.second;

    // Every REPD record is British and has the register's nation and phase; the register's own check figure:
    // 42 operational offshore wind sites with 10,407 MW.
    const infrastructure::Edition& repd = infrastructure::repd();
    EXPECT_EQ(repd.size(), 6457u);
    std::map<std::string, size_t> nations;
    size_t offshore = 0;
    double offshore_mw = 0;
    for (const auto& [id, asset] : repd) {
        EXPECT_EQ(asset.country, "GB") << id;
        EXPECT_EQ(asset.kind, "planning") << id;
        EXPECT_TRUE(asset.details->contains("projectPhase")) << id;
        ++nations[asset.details->at("nation").get<std::string>()];
        if (asset.technology == "Wind Offshore" && asset.status == "Operational") {
            ++offshore;
            offshore_mw += asset.capacity ? asset.capacity->value : 0;
        }
    }
    EXPECT_EQ(nations,
        (std::map<std::string, size_t> {
            { "England", 4075 }, { "Northern Ireland", 371 }, { "Scotland", 1512 }, { "Wales", 499 } }));
    EXPECT_EQ(offshore, 42u);
    EXPECT_NEAR(offshore_mw, 10407, 0.5);
}

TEST(InfrastructureEdition, BuiltInRecordsReadBackFieldByField)
{
    constexpr std::string_view records[] = {
        R"json({"id":"wri-gppd:WRI1005621","name":"BROKDORF","country":"DE","kind":"generation","technology":"Nuclear","coordinates":[9.345,53.8506],"capacity":{"value":1480.0,"unit":"MW"},"source":"WRI Global Power Plant Database","sourceUrl":"https://datasets.wri.org/dataset/globalpowerplantdatabase","vintage":"2019 copy (rows of releases 1.1/1.2), snapshot of 2019-09-26","status":"Closed in 2021 (powerplantmatching v0.6.0)","details":{"coordinateAccuracy":"source point; metre accuracy unverified","sourceNotes":"Closed in 2021, reviewed: Brokdorf was taken off the grid on 31 December 2021 under the German nuclear phase-out (https://www.enerdata.net/publications/daily-energy-news/germany-shuts-three-its-last-six-nuclear-plants-over-4-gw.html). powerplantmatching v0.6.0 has unit 129 \"Brokdorf\" (Nuclear, 1410 MW, 1986–2021)."}})json",
        R"json({"id":"jrc-hydro:H1","name":"Grande Dixence - Cleuson-Dixence (chandolin-fionnay-nendaz-bieudron)","country":"CH","kind":"hydro","technology":"Reservoir hydro","coordinates":[7.4034,46.0731],"capacity":{"value":2069.0,"unit":"MW"},"source":"JRC Hydro Power Plant Database","sourceUrl":"https://github.com/energy-modelling-toolkit/hydro-power-database","vintage":"2024-01-09","status":"Current operation unverified","details":{"averageAnnualGenerationGwh":1400,"coordinateAccuracy":"source point; metre accuracy unverified","nominalHeadM":1748,"reservoirVolumeMillionM3":400,"sourceNotes":"Also WRI1004074, WRI1004178 in the WRI Global Power Plant Database (2019 copy), matched by position within 5 km at any capacity, with a name holding the row's words and numeral or the other compilation's match and by the JRC row's WRI cross-reference; those rows are left to this record.","storageCapacityMwh":1764300}})json",
        R"json({"id":"scigrid:INET_SR_11","name":"Balaceanca","country":"RO","kind":"storage","technology":"Gas storage","coordinates":[26.310924,44.389969],"capacity":{"value":47.569,"unit":"million m³"},"source":"SciGRID Gas","sourceUrl":"https://www.gas.scigrid.de/","vintage":"IGGIELGN, release not stated; copy of 2023-07-07","status":"Source location record; current operation unverified","details":{"commissioningYear":1992,"coordinateAccuracy":"source point; metre accuracy unverified","sourceNotes":"Left out, not measured in the source: injection capacity (filled in with the median of other sites); withdrawal capacity (filled in with the median of other sites)."}})json",
        R"json({"id":"scigrid:INET_LG_14","name":"Gothenburg","country":"SE","kind":"lng","technology":"LNG terminal","coordinates":[11.97456,57.70887],"capacity":null,"source":"SciGRID Gas","sourceUrl":"https://www.gas.scigrid.de/","vintage":"IGGIELGN, release not stated; copy of 2023-07-07","status":"Source location record; current operation unverified","details":{"commissioningYear":2018,"coordinateAccuracy":"source point; metre accuracy unverified","sourceNotes":"Left out, not measured in the source: send-out capacity (estimated by regression)."}})json",
        R"json({"id":"emodnet-wind:20260127:pt:1","name":"Belwind Alstom Haliade Demonstration Bligh Bank","country":"BE","kind":"generation","technology":"Offshore wind","coordinates":[2.84,51.69],"capacity":{"value":6.0,"unit":"MW"},"source":"CETMAR / EMODnet Offshore Wind Farms","sourceUrl":"https://emodnet.ec.europa.eu/geonetwork/srv/eng/catalog.search#/metadata/8201070b-4b0b-4d54-8910-abcea5dce57f","vintage":"EMODnet Human Activities wind farms, release of 2026-01-27","status":"Production","details":{"commissioningYear":2013,"coordinateAccuracy":"source point; metre accuracy unverified","sourceRecordId":"1","sourceUpdated":"2024","turbines":1}})json",
        R"json({"id":"emodnet-wind:20260127:pg:430","name":"WindFloat Atlantic","country":"PT","kind":"generation","technology":"Offshore wind","coordinates":[-9.114093,41.791506],"capacity":{"value":25.0,"unit":"MW"},"source":"CETMAR / EMODnet Offshore Wind Farms","sourceUrl":"https://emodnet.ec.europa.eu/geonetwork/srv/eng/catalog.search#/metadata/8201070b-4b0b-4d54-8910-abcea5dce57f","vintage":"EMODnet Human Activities wind farms, release of 2026-01-27","status":"Production","details":{"commissioningYear":2020,"coordinateAccuracy":"area-weighted centroid of the source polygon (52 km²)","sourceNotes":"Also point record 298 of the release, \"WindFloat Atlantic\" (25 MW), the same farm; that entry is left to this record, which gives this record its start year.","sourceRecordId":"430","sourceUpdated":"2020","turbines":3}})json",
        R"json({"id":"emodnet-wind:20260127:pg:325","name":"Hornsea 1 (East)","country":"GB","kind":"generation","technology":"Offshore wind","coordinates":[2.10946,53.87671],"capacity":{"value":406.0,"unit":"MW"},"source":"CETMAR / EMODnet Offshore Wind Farms","sourceUrl":"https://emodnet.ec.europa.eu/geonetwork/srv/eng/catalog.search#/metadata/8201070b-4b0b-4d54-8910-abcea5dce57f","vintage":"EMODnet Human Activities wind farms, release of 2026-01-27","status":"Production","details":{"commissioningYear":2019,"coordinateAccuracy":"area-weighted centroid of the source polygon (129 km²)","facilityType":"Grounded","sourceNotes":"Also polygon record 205 of the release, \"Hornsea Project 1 (Heron East) Wind Farm\" (406 MW), the same farm; that entry is left to this record, which gives this record its start year.","sourceRecordId":"325","sourceUpdated":"2026","turbines":58}})json",
        R"json({"id":"repd:2021Q2:6841","name":"Cruachan","country":"GB","kind":"planning","technology":"Pumped Storage Hydroelectricity","coordinates":[-5.113451,56.411152],"capacity":{"value":440.0,"unit":"MW"},"source":"DESNZ · UK REPD","sourceUrl":"https://www.gov.uk/government/publications/renewable-energy-planning-database-monthly-extract","vintage":"June 2021 release (2021 Q2)","status":"Operational","details":{"nation":"Scotland","operator":"Scottish Power","projectPhase":"Operational","sourceNotes":"Planning authority: Argyll and Bute Council.","sourceRecordId":"6841","sourceUpdated":"2020-08-18","storageType":"Stand-alone Storage"}})json",
    };
    for (std::string_view text : records) {
        auto expected = infrastructure::read_asset_text(text);
        ASSERT_TRUE(expected) << text;
        const infrastructure::Asset* built_in = infrastructure::original(expected->id);
        ASSERT_NE(built_in, nullptr) << expected->id;
        EXPECT_EQ(infrastructure::asset_text(*built_in), infrastructure::asset_text(*expected));
        EXPECT_EQ(*built_in, *expected) << expected->id;
    }
    // The WRI row the JRC record stands for is not repeated, and the storage site whose working gas volume the
    // publisher filled in carries no capacity.
    EXPECT_EQ(infrastructure::original("wri-gppd:WRI1004074"), nullptr);
    // One record per plant: the WRI row the JRC GEO column names, a JRC repeat and SciGRID's second Katharina
    // are left to the record that stands for them.
    for (std::string_view gone : { "wri-gppd:GEODB0042686", "jrc-hydro:H2504", "scigrid:INET_SR_105" })
        EXPECT_EQ(infrastructure::original(gone), nullptr) << gone;
    // The sources' faulty points: left out where no mend is evident, mended (and saying so) where one is.
    for (std::string_view gone : { "wri-gppd:WRI1005410", "wri-gppd:WRI1006467", "wri-gppd:WRI1019132" })
        EXPECT_EQ(infrastructure::original(gone), nullptr) << gone;
    const infrastructure::Asset* swapped = infrastructure::original("wri-gppd:WRI1006494");
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(swapped->coordinates, (std::array<double, 2> { 0.7046, 42.8025 }));
    EXPECT_NE(swapped->details->at("sourceNotes").get<std::string>().find("swapped"), std::string::npos);
    const infrastructure::Asset* recoded = infrastructure::original("scigrid:INET_SR_42");
    ASSERT_NE(recoded, nullptr);
    EXPECT_EQ(recoded->country, "CZ");
    const infrastructure::Asset* filled = infrastructure::original("scigrid:INET_SR_22");
    ASSERT_NE(filled, nullptr);
    EXPECT_FALSE(filled->capacity);
    EXPECT_NE(filled->details->at("sourceNotes").get<std::string>().find("working gas volume"), std::string::npos);
    EXPECT_EQ(infrastructure::original("repd:2021Q2:1613"), nullptr); // no coordinates in the register
    EXPECT_EQ(infrastructure::original("repd"), nullptr);
    // Of the release's entries: the other name of a farm, a met mast, an offshore transmission asset and a
    // polygon without a name are no records.
    for (std::string_view gone : { "emodnet-wind:20260127:pg:205", "emodnet-wind:20260127:pt:298",
             "emodnet-wind:20260127:pg:8", "emodnet-wind:20260127:pg:260", "emodnet-wind:20260127:pg:351" })
        EXPECT_EQ(infrastructure::original(gone), nullptr) << gone;
}

// The register's British National Grid points, converted by PROJ, land on the sites' published positions.
TEST(InfrastructureEdition, RepdPointsLandOnThePublishedSites)
{
    struct Site {
        std::string_view id;
        double latitude, longitude;
    };
    // Published positions of the power stations (degrees, WGS84).
    for (Site site : { Site { "repd:2021Q2:6839", 53.1186, -4.1139 }, // Dinorwig
             Site { "repd:2021Q2:174", 53.7356, -0.9964 }, // Drax
             Site { "repd:2021Q2:1", 51.3872, -3.4047 }, // Aberthaw
             Site { "repd:2021Q2:2511", 51.6264, 1.4953 } }) { // London Array
        const infrastructure::Asset* asset = infrastructure::original(site.id);
        ASSERT_NE(asset, nullptr) << site.id;
        EXPECT_NEAR(asset->coordinates[1], site.latitude, 0.01) << site.id;
        EXPECT_NEAR(asset->coordinates[0], site.longitude, 0.01) << site.id;
    }
}

TEST(InfrastructureEdition, ReadsTextAndGzipAlike)
{
    infrastructure::Edition text = infrastructure::edition(two_records);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text.begin()->first, "a");
    EXPECT_EQ(text.at("a").capacity->value, 1.0);
    EXPECT_EQ(repd_from(two_records), text);
    EXPECT_TRUE(infrastructure::edition("[]\n").empty());
    EXPECT_TRUE(repd_from("[]\n").empty());

    // Larger than one 8 KiB read and one 32 KiB input buffer once compressed.
    std::string many = "[";
    for (int i = 0; i < 3000; ++i) {
        many += (i ? "," : "") + std::string(R"({"id":"repd:)") + std::to_string(i * 7919 % 100003)
            + R"(","name":"n","country":"GB","kind":"planning","technology":"t","coordinates":[1,2],"source":"s","sourceUrl":"https://e.org/","vintage":"v","status":"s"})";
    }
    EXPECT_EQ(repd_from(many + "]").size(), 3000u);
}

TEST(InfrastructureEditionDeathTest, FillsOnlyTheSlotItLooksIn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto only = [](infrastructure::EditionName name) {
        using infrastructure::EditionName;
        for (EditionName each : { EditionName::Main, EditionName::Repd, EditionName::OffshoreWind }) {
            if (infrastructure::edition_built(each) != (each == name))
                std::exit(1);
        }
        std::exit(0);
    };
    EXPECT_EXIT(
        {
            if (infrastructure::edition_built(infrastructure::EditionName::Main))
                std::exit(2);
            (void)infrastructure::original("repd:2026q3:1");
            only(infrastructure::EditionName::Repd);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            (void)infrastructure::original("emodnet-wind:x");
            only(infrastructure::EditionName::OffshoreWind);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            (void)infrastructure::original("emodnet-wind");
            only(infrastructure::EditionName::Main);
        },
        testing::ExitedWithCode(0), "");
}

TEST(InfrastructureEditionDeathTest, BrokenEditionsStopTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string repeated(two_records);
    repeated.replace(repeated.find(R"("id":"b")"), 8, R"("id":"a")");
    EXPECT_DEATH((void)infrastructure::edition("[{\"id\":1}]"), "valid bundled infrastructure edition");
    EXPECT_DEATH((void)infrastructure::edition("[{"), "valid bundled infrastructure edition");
    EXPECT_DEATH((void)infrastructure::edition(repeated), "duplicate bundled infrastructure ID");
    EXPECT_DEATH((void)repd_from("[{\"id\":\"repd:1\"}]"), "valid REPD edition");
    EXPECT_DEATH((void)repd_from("[1]"), "valid REPD edition");
    EXPECT_DEATH((void)repd_from("{}"), "valid REPD edition");
    EXPECT_DEATH((void)repd_from(repeated), "duplicate bundled infrastructure ID");
    EXPECT_DEATH((void)infrastructure::repd_edition(std::as_bytes(std::span("not gzip", 8))), "valid REPD edition");
}
