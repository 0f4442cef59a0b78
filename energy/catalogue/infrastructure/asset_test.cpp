// Reading, writing, comparing and validating inventory records.
#include "energy/catalogue/infrastructure/asset.h"
#include "energy/catalogue/infrastructure/source_switches.h"

#include <gtest/gtest.h>

#include <cmath>

namespace infrastructure = quillon_lib::library::infrastructure;
namespace json = ampora::json;

namespace {

// Spelled exactly as `write` puts it out, compact and with 98.0 rather than 98, because a test
// compares the two byte for byte. `ReadsStrictly` also searches it for fragments, so an edit here
// must keep those.
constexpr std::string_view vlora_text
    = R"({"id":"wri-gppd:WRI1002176","name":"Vlora","country":"AL","kind":"generation","technology":"Other",)"
      R"("coordinates":[19.434,40.4874],"capacity":{"value":98.0,"unit":"MW"},"source":"WRI Global Power Plant Database",)"
      R"("sourceUrl":"https://github.com/wri/global-power-plant-database","vintage":"v1.3 / 2022 repository snapshot; older observations",)"
      R"("status":"Current operation unverified","details":{"coordinateAccuracy":"source point; metre accuracy unverified"}})";

// Parses the sample afresh on each call, so a test may change what it gets without touching
// another's record.
infrastructure::Asset vlora()
{
    auto asset = infrastructure::read_asset_text(vlora_text);
    EXPECT_TRUE(asset) << asset.error().message;
    return *asset;
}

// Gives the sample with one change made, so that whatever a test then sees comes from that change
// alone.
infrastructure::Asset edited(std::function<void(infrastructure::Asset&)> change)
{
    infrastructure::Asset asset = vlora();
    change(asset);
    return asset;
}

}

TEST(InfrastructureAsset, WritesInDeclaredOrderAndReadsBack)
{
    infrastructure::Asset asset = vlora();
    // Reading and then writing must give back the same bytes, which pins key order, spacing and
    // number format together.
    EXPECT_EQ(infrastructure::asset_text(asset), vlora_text);
    EXPECT_EQ(asset.capacity->value, 98.0);

    // Details come out sorted whatever order they went in; no capacity is written as null.
    auto unordered = infrastructure::read_asset_text(
        R"({"status":"s","vintage":"v","sourceUrl":"https://e.org/","source":"x","coordinates":[1,2],"technology":"t",)"
        R"("kind":"storage","country":"XX","name":"n","id":"scigrid:1","details":{"z":1,"a":"b"}})");
    ASSERT_TRUE(unordered) << unordered.error().message;
    // The coordinates 1 and 2 come out as 1.0 and 2.0 because they are held as doubles, while the
    // detail `z` stays 1 because details keep the JSON value they were read from.
    EXPECT_EQ(infrastructure::asset_text(*unordered),
        R"({"id":"scigrid:1","name":"n","country":"XX","kind":"storage","technology":"t","coordinates":[1.0,2.0],)"
        R"("capacity":null,"source":"x","sourceUrl":"https://e.org/","vintage":"v","status":"s","details":{"a":"b","z":1}})");
    // Absent details drop their key altogether, unlike an absent capacity, which keeps its key
    // with null.
    unordered->details.reset();
    EXPECT_EQ(infrastructure::asset_text(*unordered).find("details"), std::string::npos);
}

TEST(InfrastructureAsset, ValueFormHasSortedKeys)
{
    // Sorting reaches into nested objects too: `unit` comes before `value` here, while the text
    // form has them the other way round.
    EXPECT_EQ(json::write(infrastructure::asset_value(vlora())),
        R"({"capacity":{"unit":"MW","value":98.0},"coordinates":[19.434,40.4874],"country":"AL",)"
        R"("details":{"coordinateAccuracy":"source point; metre accuracy unverified"},"id":"wri-gppd:WRI1002176",)"
        R"("kind":"generation","name":"Vlora","source":"WRI Global Power Plant Database",)"
        R"("sourceUrl":"https://github.com/wri/global-power-plant-database","status":"Current operation unverified",)"
        R"("technology":"Other","vintage":"v1.3 / 2022 repository snapshot; older observations"})");
    // The reader does not depend on key order, so the sorted form gives back an equal record.
    auto back = infrastructure::read_asset_value(infrastructure::asset_value(vlora()));
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, vlora());
}

TEST(InfrastructureAsset, ReadsStrictly)
{
    // The first occurrence of `from` in the sample is replaced by `to`, and `error` need only be
    // part of the resulting message.
    struct Case {
        std::string_view from;
        std::string_view to;
        std::string_view error;
    };
    // Each edit leaves well-formed JSON, so that the record rules are what refuse it. Renaming
    // `unit` to `units` reports the unknown key rather than the missing one. The details case puts
    // an empty array under `details` and moves the old object to `x`; the array comes first and is
    // the one reported.
    const Case cases[] = {
        { R"("status":)", R"("extra":1,"status":)", "unknown field `extra`, expected one of `id`, `name`, `country`" },
        { R"([19.434,40.4874])", "[19.434,40.4874,3]", "invalid length 3, expected an array of length 2" },
        { R"([19.434,40.4874])", R"([19.434,"40"])", "invalid type: string \"40\", expected f64" },
        { R"("unit":"MW")", R"("unit":"MW","note":"x")", "unknown field `note`, expected one of `value`, `unit`" },
        { R"("unit":"MW")", R"("units":"MW")", "unknown field `units`" },
        { R"("name":"Vlora",)", "", "missing field `name`" },
        { R"("details":{)", R"("details":[],"x":{)", "invalid type: sequence, expected a map" },
        { R"("id":"wri-gppd:WRI1002176")", R"("id":"a","id":"b")", "duplicate" },
    };
    for (const auto& c : cases) {
        std::string text(vlora_text);
        size_t at = text.find(c.from);
        // A fragment no longer in the sample stops the test here, before `replace` is given a
        // position outside the text.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        auto asset = infrastructure::read_asset_text(text);
        ASSERT_FALSE(asset) << text;
        EXPECT_NE(asset.error().message.find(c.error), std::string::npos) << asset.error().message;
    }
    // Null capacity and missing details are the two accepted ways of leaving something out,
    // checked here through the value form rather than the text.
    json::Value value = infrastructure::asset_value(vlora());
    value["capacity"] = nullptr;
    value.erase("details");
    auto bare = infrastructure::read_asset_value(value);
    ASSERT_TRUE(bare) << bare.error().message;
    EXPECT_FALSE(bare->capacity);
    EXPECT_FALSE(bare->details);
    value["extra"] = 1;
    // The first 23 characters are "unknown field `extra`, " with its trailing space, so the list
    // of expected keys is left out of the comparison.
    EXPECT_EQ(infrastructure::read_asset_value(value).error().message.substr(0, 23), "unknown field `extra`, ");
}

TEST(InfrastructureAsset, EqualityComparesEveryField)
{
    using Change = std::function<void(infrastructure::Asset&)>;
    // Each entry changes a single thing, so a field that equality forgot would show up as one
    // failing entry. The latitude moves only from 40.4874 to 40.48741, which rules out a
    // tolerance, and an empty details map must differ just as absent details do.
    const Change differing[] = {
        [](auto& a) { a.name += " "; },
        [](auto& a) { a.coordinates[1] = 40.48741; },
        [](auto& a) { a.capacity.reset(); },
        [](auto& a) { a.capacity->unit = "mw"; },
        [](auto& a) { a.details.reset(); },
        [](auto& a) { a.details = infrastructure::Details {}; },
        [](auto& a) { (*a.details)["commissioningYear"] = 1960; },
        [](auto& a) { a.sourceUrl += "x"; },
    };
    for (const auto& change : differing)
        EXPECT_NE(edited(change), vlora());
    // Capacity is a double, so the integer 98 becomes 98.0 on assignment and the records stay
    // equal.
    EXPECT_EQ(edited([](auto& a) { a.capacity->value = 98; }), vlora());

    // Takes a JSON value so that the number type survives: the integer 1960 and the floating
    // 1960.0 must differ inside details, although the same pair would be equal as a capacity.
    auto with_year
        = [](json::Value year) { return edited([&](auto& a) { (*a.details)["commissioningYear"] = year; }); };
    EXPECT_EQ(with_year(1960), with_year(1960));
    EXPECT_NE(with_year(1960), with_year(1960.0));
    infrastructure::Asset copy = with_year("1960");
    EXPECT_EQ(copy, with_year("1960"));
}

TEST(InfrastructureAsset, ValidatesInOrder)
{
    // Shared by all the text rules: blank or overlong text, control characters and a country that
    // is not two capital letters end in this one sentence.
    const std::string supply = "Supply the asset ID, location, name, technology, status, source and source vintage.";
    const std::string details = "Use short text, numbers or booleans for source details.";
    // Expected for ftp and mailto addresses and for those carrying a user name or password. An
    // address that does not parse gets a different sentence, as with port 70000, above the highest
    // possible 65535.
    const std::string public_url = "Supply a public source URL.";
    using Change = std::function<void(infrastructure::Asset&)>;
    struct Case {
        Change change;
        std::string error;
    };
    // Makes keys `k0`, `k1` and so on, each with the value 1, so that only the number of entries
    // can be at fault: 32 pass and 33 do not.
    auto many_details = [](size_t count) {
        infrastructure::Details map;
        for (size_t i = 0; i < count; ++i)
            map["k" + std::to_string(i)] = 1;
        return map;
    };
    // An empty error means the record is accepted. Limits are tried from both sides, such as a
    // detail key of 64 characters and one of 65, so a limit shifted by one fails a case.
    const Case cases[] = {
        { [](auto&) {}, "" },
        { [](auto& a) { a.name = std::string(500, 'n'); }, "" },
        { [](auto& a) {
             // 500 letters alone are accepted, but not with a space after them, even though
             // trimming would bring the name back to 500.
             a.name.assign(500, 'n');
             a.name.push_back(' ');
         },
            supply },
        { [](auto& a) { a.name = " \u3000 "; }, supply },
        { [](auto& a) { a.name = "Vl\tora"; }, supply },
        { [](auto& a) { a.status = "done\n"; }, supply },
        { [](auto& a) { a.vintage = "\u0085v"; }, supply },
        { [](auto& a) { a.id = ""; }, supply },
        { [](auto& a) { a.country = "gb"; }, supply },
        { [](auto& a) { a.country = "G B"; }, supply },
        { [](auto& a) { a.country = "GBR"; }, supply },
        { [](auto& a) { a.country = "XX"; }, "" },
        // Text rules come before the detail rules.
        { [](auto& a) {
             // Breaks two rules at once, as null is refused as a detail value; the sentence
             // returned shows which rule ran first.
             a.name = "";
             (*a.details)["x"] = nullptr;
         },
            supply },
        { [&](auto& a) { a.details = many_details(32); }, "" },
        { [&](auto& a) { a.details = many_details(33); }, details },
        { [](auto& a) { (*a.details)[std::string(64, 'k')] = true; }, "" },
        { [](auto& a) { (*a.details)[std::string(65, 'k')] = true; }, details },
        { [](auto& a) { (*a.details)["snake_case"] = 1; }, details },
        { [](auto& a) { (*a.details)["x"] = ""; }, details },
        { [](auto& a) { (*a.details)["x"] = nullptr; }, details },
        { [](auto& a) { (*a.details)["x"] = json::Value::array(); }, details },
        { [](auto& a) { (*a.details)["x"] = "a\x7f"; }, details },
        { [](auto& a) {
             (*a.details) = { { "a", true }, { "b", 0 }, { "c", -3.5 } };
         },
            "" },
        { [](auto& a) { a.kind = "Storage"; }, "Unknown asset type." },
        { [](auto& a) { a.kind = "storage"; }, "Use million m³ for this asset type, or omit its capacity." },
        { [](auto& a) {
             // The case before keeps the sample's MW capacity and is refused for this kind; with
             // no capacity there is no unit to disagree.
             a.kind = "storage";
             a.capacity.reset();
         },
            "" },
        { [](auto& a) {
             // The unit must change along with the kind, since the sample's MW belongs to
             // generation and `kind_unit` gives Mt/year for lng.
             a.kind = "lng";
             a.capacity->unit = "Mt/year";
         },
            "" },
        { [](auto& a) { a.capacity->value = 0; }, "" },
        { [](auto& a) { a.capacity->value = -1; }, "Use MW for this asset type, or omit its capacity." },
        { [](auto& a) { a.capacity->value = INFINITY; }, "Use MW for this asset type, or omit its capacity." },
        { [](auto& a) {
             // The limits themselves are allowed: longitude 180 and latitude -90 pass, while
             // 180.0001 and 90.5 in the next cases do not.
             a.coordinates = { 180, -90 };
         },
            "" },
        { [](auto& a) {
             a.coordinates = { 180.0001, 0 };
         },
            "Invalid longitude or latitude." },
        { [](auto& a) {
             a.coordinates = { 0, 90.5 };
         },
            "Invalid longitude or latitude." },
        { [](auto& a) {
             // NaN compares false with both limits, so a check that only asks whether a number is
             // too small or too large would let it through.
             a.coordinates = { NAN, 0 };
         },
            "Invalid longitude or latitude." },
        { [](auto& a) { a.sourceUrl = "ftp://files.example/x"; }, public_url },
        { [](auto& a) { a.sourceUrl = "https://ann@example.org/"; }, public_url },
        { [](auto& a) { a.sourceUrl = "https://:pw@example.org/"; }, public_url },
        { [](auto& a) { a.sourceUrl = "mailto:x@example.org"; }, public_url },
        { [](auto& a) { a.sourceUrl = "example.org/data"; }, "relative URL without a base" },
        { [](auto& a) { a.sourceUrl = "https://example.org:70000/"; }, "invalid port number" },
        { [](auto& a) { a.sourceUrl = "http://example.org:8080/data"; }, "" },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Success is turned into an empty string so that accepted and refused records go through
        // one comparison. The index is printed because the cases have no names.
        auto checked = edited(cases[i].change).validate();
        EXPECT_EQ(checked ? std::string() : checked.error().message, cases[i].error) << "case " << i;
    }
}

TEST(InfrastructureAsset, KindUnits)
{
    EXPECT_EQ(infrastructure::kind_unit("planning"), "MW");
    EXPECT_EQ(infrastructure::kind_unit("lng"), "Mt/year");
    // Kinds match by exact case, so a capitalised one is unknown rather than given MW.
    EXPECT_EQ(infrastructure::kind_unit("Hydro"), std::nullopt);
}

TEST(InfrastructureSources, GateSwitchedOffEditions)
{
    using infrastructure::SourceState;
    // Both switches hold the same state in each set, so the cases do not depend on which switch
    // comes first.
    const infrastructure::SourceSwitches off { SourceState::Off, SourceState::Off };
    const infrastructure::SourceSwitches on { SourceState::On, SourceState::On };
    const std::string repd = "Enable DESNZ UK REPD in Settings to review this record.";
    const std::string wind = "Enable EMODnet offshore wind in Settings to review this record.";
    struct Case {
        std::string_view id;
        infrastructure::EditionName edition;
        std::string refusal;
    };
    // The colon belongs to the prefix: "repd:" counts as Repd with nothing after it, while a bare
    // "repd" falls to Main. An empty refusal means the id passes even with both switches off.
    const Case cases[] = {
        { "repd:", infrastructure::EditionName::Repd, repd },
        { "repd:2026q3:1", infrastructure::EditionName::Repd, repd },
        { "repd", infrastructure::EditionName::Main, "" },
        { "emodnet-wind:20260710:pt:1", infrastructure::EditionName::OffshoreWind, wind },
        { "emodnet-wind", infrastructure::EditionName::Main, "" },
        { "wri-gppd:WRI1002176", infrastructure::EditionName::Main, "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(infrastructure::edition_of(c.id), c.edition) << c.id;
        auto refused = infrastructure::check_source(c.id, off);
        // `refused` converts to true when the source is allowed, so an allowed id compares as an
        // empty string.
        EXPECT_EQ(refused ? std::string() : refused.error().message, c.refusal) << c.id;
        // With both switches on every id passes, which shows that the refusals above come from the
        // switches and not from the form of the id.
        EXPECT_TRUE(infrastructure::check_source(c.id, on)) << c.id;
    }
}
