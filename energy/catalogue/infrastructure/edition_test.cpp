// The built-in editions: they read and validate, load lazily one slot at a time, and a broken one stops the program.
#include "energy/catalogue/infrastructure/edition.h"

#include <gtest/gtest.h>
#include <zlib.h>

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

TEST(InfrastructureEdition, BuiltInEditionsReadAndValidate)
{
    // The main edition is the JRC hydro plants; we hold no public copy of the other two data sets.
    expect_valid(infrastructure::main_edition(), "jrc-hydro:");
    EXPECT_FALSE(infrastructure::main_edition().empty());
    EXPECT_TRUE(infrastructure::repd().empty());
    EXPECT_TRUE(infrastructure::offshore_wind().empty());
    const infrastructure::Asset* hydro = infrastructure::original("jrc-hydro:H1");
    ASSERT_NE(hydro, nullptr);
    EXPECT_EQ(hydro->kind, "hydro");
    EXPECT_EQ(hydro->source, "JRC Hydro Power Plant Database");
    EXPECT_EQ(hydro->sourceUrl, "https://github.com/energy-modelling-toolkit/hydro-power-database");
    EXPECT_EQ(infrastructure::original("jrc-hydro:H0"), nullptr);
    EXPECT_EQ(infrastructure::original("repd"), nullptr);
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
