// The built energy-provider's market-board mode run through the program's board assembly.
#include "energy/snapshot/board_coverage.h"
#include "energy/sources/board_inputs.h"
#include "energy/sources/companion.h"

#include <gtest/gtest.h>

namespace {

namespace json = ampora::json;
using quillon_lib::energy_snapshot::FeedStatus;
using quillon_lib::energy_snapshot::board::BoardInputs;

// Puts the built companion in place for one test.
class BuiltCompanion {
public:
    BuiltCompanion()
        : m_previous(quillon_lib::energy_snapshot::testing::replace_companion_path(AMPORA_COMPANION))
    {
    }
    ~BuiltCompanion() { quillon_lib::energy_snapshot::testing::replace_companion_path(m_previous); }
    BuiltCompanion(const BuiltCompanion&) = delete;
    BuiltCompanion& operator=(const BuiltCompanion&) = delete;

private:
    std::filesystem::path m_previous;
};

quillon_lib::energy_hourly::Record kept_nowhere()
{
    return [](const json::Value&, quillon_lib::energy_hourly::Route) { return std::optional<std::string>(); };
}

TEST(CompanionMarketBoard, TheProgramReadsTheBoardOfADirectBoardAndOfNone)
{
    BuiltCompanion companion;
    BoardInputs none { .day = "2026-03-01" };
    auto empty = none.assemble(kept_nowhere());
    ASSERT_TRUE(empty) << empty.error().message;
    EXPECT_EQ((*empty)["mode"], "existing-api");
    EXPECT_EQ((*empty)["warnings"].size(), 6U);
    EXPECT_EQ(quillon_lib::energy_snapshot::dated::grid_coverage(*empty).status, FeedStatus::Unavailable);

    json::Value load = json::Value::array();
    for (int hour = 0; hour < 24; ++hour) {
        load.push_back(hour < 12 ? 4000.0 : 6000.0);
    }
    BoardInputs direct { .day = "2026-03-01" };
    direct.direct = json::Value { { "day", "2026-03-01" }, { "version", 1 },
        { "zones", { { { "code", "NL" }, { "loadMw", load } } } } };
    auto board = direct.assemble(kept_nowhere());
    ASSERT_TRUE(board) << board.error().message;
    EXPECT_EQ((*board)["mode"], "stored-zones");
    EXPECT_EQ((*board)["zones"][24]["code"], "NL");
    EXPECT_EQ((*board)["zones"][24]["demand"]["value"], 5.0);
    EXPECT_EQ(quillon_lib::energy_snapshot::dated::grid_coverage(*board).status, FeedStatus::Partial);
}

}
