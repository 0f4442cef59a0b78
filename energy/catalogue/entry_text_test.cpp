// Catalogue rows written straight as text give exactly the bytes of the same rows built as values
// and then written, in the page's member order and sorted by key.
#include "energy/catalogue/catalogue.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::energy {
namespace {

using ampora::json::KeyOrder;
using ampora::json::Value;
namespace snap = energy_snapshot;

Value text_or_null(const std::optional<std::string>& text) { return text ? Value(*text) : Value(nullptr); }

// The rows as a value tree, members in the page's order: the reference the writer must match.
Value tree(const FeedSummary& feed)
{
    Value out = Value::object();
    if (feed.week) {
        Value week = Value::object();
        week["start"] = feed.week->start;
        week["end"] = feed.week->end;
        week["observedDays"] = feed.week->observedDays;
        week["latestReadingDay"] = text_or_null(feed.week->latestReadingDay);
        week["countriesWithTotal"] = feed.week->countriesWithTotal;
        out["week"] = std::move(week);
    }
    out["attempted"] = feed.attempted;
    if (feed.sourceUrl)
        out["sourceUrl"] = *feed.sourceUrl;
    out["reportedDate"] = text_or_null(feed.reportedDate);
    out["reportedCoverage"] = coverage_name(feed.reportedCoverage);
    out["outcome"] = snap::outcome_name(feed.outcome);
    out["key"] = feed.key;
    out["status"] = coverage_name(feed.status);
    out["detail"] = feed.detail;
    return out;
}

Value tree(const SnapshotEntry& entry)
{
    Value out = Value::object();
    out["id"] = entry.id;
    out["capturedAt"] = entry.capturedAt;
    out["requestedDate"] = text_or_null(entry.requestedDate);
    out["boardDay"] = text_or_null(entry.boardDay);
    out["archived"] = entry.archived;
    out["bundled"] = entry.bundled;
    out["coverage"] = coverage_name(entry.coverage);
    Value feeds = Value::array();
    for (const auto& feed : entry.feeds)
        feeds.push_back(tree(feed));
    out["feeds"] = std::move(feeds);
    return out;
}

std::vector<SnapshotEntry> rows()
{
    // Quotes, a backslash, control characters, U+2019, a character beyond the BMP, DEL and a byte
    // that is not UTF-8.
    std::string odd = "say \"hi\" \\ \x01\x1f\n\t\b\f\r \u2019 \U0001F600 \x7f end";
    FeedSummary every { "electricity", odd, FeedWeek { "2026-02-23", "2026-03-01", 7, "2026-03-01", 31 },
        "https://x.test/a?b=\"c\"&d=\u2192", "2026-03-01", true, SnapshotCoverage::Partial, SnapshotCoverage::Full,
        snap::FeedOutcome::OtherDay };
    FeedSummary bare { "storage", "", std::nullopt, std::nullopt, std::nullopt, false, SnapshotCoverage::None,
        SnapshotCoverage::None, snap::FeedOutcome::NoData };
    FeedSummary open_week = every;
    open_week.week->latestReadingDay.reset();
    open_week.detail = "bad \xff\xfe UTF-8 \xe2\x80";
    return {
        { "disk-item-energy-capture-day-2026-03-01-2026-03-02T06-00-00Z", "2026-03-02T06:00:00Z", "2026-03-01",
            "2026-02-28", true, false, SnapshotCoverage::Partial, { every, bare, open_week } },
        { odd, "", std::nullopt, std::nullopt, false, true, SnapshotCoverage::None, {} },
    };
}

TEST(EntryText, MatchesTheValueTreeInBothKeyOrders)
{
    auto entries = rows();
    Value all = Value::array();
    for (const auto& entry : entries) {
        Value value = tree(entry);
        EXPECT_EQ(json_text(entry, KeyOrder::AsHeld), ampora::json::write(value));
        EXPECT_EQ(json_text(entry, KeyOrder::ByName), ampora::json::write(ampora::json::sorted(value)));
        all.push_back(std::move(value));
    }
    EXPECT_EQ(json_text(entries, KeyOrder::AsHeld), ampora::json::write(all));
    EXPECT_EQ(json_text(entries, KeyOrder::ByName), ampora::json::write(ampora::json::sorted(all)));
    EXPECT_EQ(json_text(std::vector<SnapshotEntry> {}, KeyOrder::ByName), "[]");
    // The sorted form really is in byte order, the page's form really is not.
    EXPECT_TRUE(json_text(entries[1], KeyOrder::ByName).starts_with(R"({"archived":false,"boardDay":null,)"));
    EXPECT_TRUE(json_text(entries[1], KeyOrder::AsHeld).starts_with(R"({"id":"say \"hi\" \\ \u0001\u001f\n\t\b\f\r )"));
}

}
}
