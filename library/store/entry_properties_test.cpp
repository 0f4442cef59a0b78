#include "library/store/entry_properties.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

using ampora::json::SharedValue;
using ampora::json::Value;

TEST(EntryProperties, ReadsTheTextMembersAndTheValues)
{
    const Value meta { { "title", "Malta" }, { "extent", nullptr }, { "status", "Ready" }, { "previewRevision", "r" },
        { "classification", { { "origin", "model" } } }, { "createdAt", 5 } };
    const EntryProperties properties = properties_of(meta);
    ASSERT_TRUE(properties.title && properties.status && properties.preview_revision);
    EXPECT_EQ(*properties.title, "Malta");
    EXPECT_EQ(*properties.status, "Ready");
    // A member that is no text is no text member, though it is there.
    EXPECT_EQ(properties.extent, nullptr);
    EXPECT_EQ(properties.format, nullptr);
    ASSERT_TRUE(properties.classification_origin && properties.created_at);
    EXPECT_EQ(*properties.classification_origin, "model");
    EXPECT_EQ(*properties.created_at, Value(5));
    for (const Value& other : { Value(nullptr), Value::array(), Value("title") })
        EXPECT_EQ(properties_of(other).title, nullptr) << other.dump();
}

// Entries sharing a value read the same members; one that copies the value to change it reads its
// own, whether or not the shared one was looked up before.
TEST(EntryProperties, EachEntryReadsItsOwnValue)
{
    for (bool looked_up_first : { true, false }) {
        PropertyLookups lookups;
        SharedValue first(Value { { "title", "Europe snapshot" } });
        SharedValue second = first;
        SharedValue third = first;
        if (looked_up_first) {
            EXPECT_EQ(*lookups.of(first).title, "Europe snapshot");
        }
        second.change()["title"] = "Renamed";
        third.change().erase("title");
        EXPECT_EQ(*lookups.of(second).title, "Renamed");
        EXPECT_EQ(lookups.of(third).title, nullptr);
        EXPECT_EQ(*lookups.of(first).title, "Europe snapshot");
        EXPECT_EQ(*lookups.of(second).title, "Renamed");
    }
}

}
}
