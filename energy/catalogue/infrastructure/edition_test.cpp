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

}

TEST(InfrastructureEdition, BuiltInEditionsReadAndValidate)
{
    struct Check {
        const infrastructure::Edition& edition;
        std::string_view prefix;
    };
    const Check checks[] = {
        { infrastructure::main_edition(), "" },
        { infrastructure::repd(), "repd:" },
        { infrastructure::offshore_wind(), "emodnet-wind:" },
    };
    std::set<std::string> kinds, units;
    for (const auto& check : checks) {
        EXPECT_FALSE(check.edition.empty());
        for (const auto& [id, asset] : check.edition) {
            EXPECT_EQ(id, asset.id);
            EXPECT_TRUE(id.starts_with(check.prefix)) << id;
            auto valid = asset.validate();
            EXPECT_TRUE(valid) << id << ": " << valid.error().message;
            EXPECT_TRUE(asset.details) << id;
            kinds.insert(asset.kind);
            if (asset.capacity)
                units.insert(asset.capacity->unit);
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string> { "generation", "hydro", "lng", "planning", "storage" }));
    EXPECT_EQ(units, (std::set<std::string> { "MW", "Mt/year", "million m³" }));
    const infrastructure::Asset* hydro = infrastructure::original("jrc-hydro:H1");
    ASSERT_NE(hydro, nullptr);
    EXPECT_EQ(hydro->source, "JRC Hydro Power Plant Database");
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
