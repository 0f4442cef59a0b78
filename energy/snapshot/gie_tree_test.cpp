#include "energy/snapshot/gie_tree.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot::dated {
namespace {

ampora::json::Value gie_document(ampora::json::Value children)
{
    return { { "data",
        { { { "code", "eu" }, { "children", std::move(children) } }, { { "code", "AT" }, { "children", "x" } } } } };
}

TEST(GieTree, ReadsTheCountriesBelowEuAndNe)
{
    // The names hold a closing parenthesis before a quote, hence the longer delimiter.
    auto document = ampora::json::Value::parse(R"json({"data": [
        {"code": "EU", "children": [
            {"code": "at", "name": "Austria", "gasDayStart": "2026-01-05T06:00", "status": "C", "full": "78.5",
             "gasInStorage": 79.1, "workingGasVolume": 100.9, "injection": 1, "withdrawal": 2},
            {"code": "uk", "name": "United Kingdom (Pre-Brexit)", "gasDayStart": "2026-01-05"},
            {"code": "uk", "name": "UK", "gasDayStart": "2026-01-05", "status": "X"}]},
        {"code": "ZZ", "children": [{"code": "FR", "gasDayStart": "2026-01-05"}]},
        {"code": "NE", "children": [
            {"code": "GB*", "name": 5, "gasDayStart": "2026-01-05", "status": "E",
             "lngInventory": {"lng": 1234.5}, "dtmi": {"lng": 3000}, "sendOut": 12},
            {"code": "ES", "gasDayStart": "2026-01-05", "lngInventory": null, "inventory": 10, "dtmi": 0}]}]})json");
    auto feed = read_gie_tree(document, "2026-01-05");
    ASSERT_TRUE(feed) << feed.error().message;
    EXPECT_EQ(feed->gasDay, "2026-01-05");
    EXPECT_FALSE(feed->sample);
    ASSERT_EQ(feed->countries.size(), 4u);
    const GasRow& austria = feed->countries[0];
    EXPECT_EQ(austria.code, "AT");
    EXPECT_EQ(austria.gasDayStart, "2026-01-05");
    EXPECT_EQ(austria.status, "C");
    EXPECT_EQ(austria.full, 78.5);
    EXPECT_EQ(austria.withdrawal, 2.0);
    EXPECT_EQ(feed->countries[1].code, "GB");
    EXPECT_EQ(feed->countries[1].status, "N");
    const GasRow& terminal = feed->countries[2];
    EXPECT_EQ(terminal.code, "GB");
    EXPECT_EQ(terminal.name, "");
    EXPECT_EQ(terminal.lngInventory, 1234.5);
    EXPECT_EQ(terminal.full, 41.15);
    EXPECT_EQ(terminal.sendOut, 12.0);
    EXPECT_EQ(feed->countries[3].lngInventory, 10.0);
    EXPECT_FALSE(feed->countries[3].full);
}

TEST(GieTree, RefusesAnswersItCannotUse)
{
    struct Case {
        const char* what;
        ampora::json::Value document;
    };
    using ampora::json::Value;
    const Case cases[] = {
        { "no data list", Value { { "data", Value::object() } } },
        { "no country", gie_document(Value::array()) },
        { "mixed gas days", gie_document(Value::parse(R"([{"code": "AT", "gasDayStart": "2026-01-05"},
                {"code": "DE", "gasDayStart": "2026-01-04"}])")) },
        { "a later gas day", gie_document(Value::parse(R"([{"code": "AT", "gasDayStart": "2026-01-06"}])")) },
        { "no day", gie_document(Value::parse(R"([{"code": "AT", "gasDayStart": "2026-01"}])")) },
        { "a code that is no text", gie_document(Value::parse(R"([{"code": 4, "gasDayStart": "2026-01-05"}])")) },
        { "a cut through a character",
            gie_document(Value::parse("[{\"code\": \"AT\", \"gasDayStart\": \"2026-01-0\xc3\xa9\"}]")) },
    };
    for (const Case& refused : cases)
        EXPECT_FALSE(read_gie_tree(refused.document, "2026-01-05")) << refused.what;
}
}
}
