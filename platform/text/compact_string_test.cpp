#include "platform/text/compact_string.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

using ampora::text::CompactString;

TEST(CompactString, KeepsEveryTextWhole)
{
    const std::string cases[] = {
        "",
        "a",
        "Sources/Captures/day-2016-01-01-2016-01-01T06-00-00.000000000Z/Europe.json",
        std::string("inner\0zero", 10),
        std::string(254, 'x'),
        // From here on the length no longer fits its one byte.
        std::string(255, 'y'),
        std::string(70'000, 'z'),
    };
    for (const auto& text : cases) {
        CompactString kept(text);
        EXPECT_EQ(kept.view(), text) << text.size();
        EXPECT_EQ(kept.size(), text.size());
        EXPECT_EQ(kept.empty(), text.empty());
        EXPECT_EQ(kept.str(), text);
        EXPECT_NE(kept.view().data(), nullptr);
    }
}

TEST(CompactString, CopiesMovesAndAssignsOwnTheirText)
{
    CompactString first("Deliverables/report.md");
    CompactString copy = first;
    first = "Sessions/chat.json";
    EXPECT_EQ(copy, "Deliverables/report.md");
    EXPECT_EQ(first, "Sessions/chat.json");

    CompactString moved = std::move(copy);
    EXPECT_EQ(moved, "Deliverables/report.md");
    copy = moved;
    EXPECT_EQ(copy, moved);

    // A text assigned a part of itself.
    moved = moved.view().substr(13);
    EXPECT_EQ(moved, "report.md");
    moved = moved;
    EXPECT_EQ(moved, "report.md");
    moved = std::string();
    EXPECT_TRUE(moved.empty());
}

TEST(CompactString, OrdersAndFindsAsItsBytesDo)
{
    std::map<CompactString, int, std::less<>> by_id;
    by_id.emplace("disk-item-b", 2);
    by_id.emplace(std::string("disk-item-a"), 1);
    by_id.emplace("disk-item-\xc3\xa9", 3);
    std::vector<std::string_view> order;
    for (const auto& [id, value] : by_id)
        order.push_back(id);
    EXPECT_EQ(order, (std::vector<std::string_view> { "disk-item-a", "disk-item-b", "disk-item-\xc3\xa9" }));
    EXPECT_TRUE(by_id.contains(std::string_view("disk-item-b")));
    EXPECT_EQ(by_id.find(std::string("disk-item-a"))->second, 1);
    EXPECT_EQ(by_id.lower_bound("disk-item-c")->first, "disk-item-\xc3\xa9");
    EXPECT_TRUE(CompactString("ab") < "b");
    EXPECT_TRUE(std::string("b") > CompactString("ab"));
    EXPECT_EQ("Sources/" + CompactString("x.json"), "Sources/x.json");
}
