// Freeing values of any depth and content: containers taken apart in place, and trees far deeper
// than any recursion could take.
#include "platform/json/json.h"

#include <gtest/gtest.h>

namespace ampora::json {
namespace {

// Arrays and objects nested `depth` deep, each level also holding leaves of every kind.
Value nested(int depth)
{
    Value top = Value::array();
    Value* at = &top;
    for (int level = 0; level < depth; ++level) {
        Value inner = level % 2 ? Value::array({ "a string longer than the short form", 1.5, -2 }) : Value::object();
        if (level % 2 == 0) {
            inner["text"] = "another string longer than the short form";
            inner["bytes"] = Value::binary({ 1, 2, 3 });
            inner["flag"] = true;
        }
        if (at->is_array()) {
            at->push_back(std::move(inner));
            at = &at->back();
        } else {
            (*at)["next"] = std::move(inner);
            at = &(*at)["next"];
        }
    }
    return top;
}

TEST(ValueTeardown, ValuesOfEveryDepthAreFreedAndWhatWasMovedOutStays)
{
    for (int depth : { 0, 1, 99, 100, 101, 250, 200000 }) {
        Value value = nested(depth);
        Value kept;
        if (depth > 3)
            kept = std::move(value[0]["next"]);
        value = Value();
        EXPECT_TRUE(value.is_null()) << depth;
        if (depth > 3) {
            ASSERT_TRUE(kept.is_array()) << depth;
            EXPECT_EQ(kept[0], "a string longer than the short form");
            EXPECT_EQ(kept[3]["text"], "another string longer than the short form");
        }
    }
}

TEST(ValueTeardown, ARegionValueDeeperThanTheRecursionGoesBackWhole)
{
    const size_t before = node_memory::chunk_counts().in_use;
    std::string text(300000, '[');
    text += std::string(300000, ']');
    {
        // Past what the strict reader takes in one pass: read by the library's parser, outside any region.
        auto value = read(text, { .max_depth = 400000 });
        ASSERT_TRUE(value) << value.error().message;
    }
    // Over a mebibyte, so read into a region, each element nested past the recursion's depth.
    const std::string element = std::string(75, '[') + R"({"k":)" + std::string(75, '[')
        + R"("leaf long enough for the heap")" + std::string(75, ']') + "}" + std::string(75, ']');
    std::string wide = "[";
    for (int i = 0; i < 4000; ++i)
        wide += (i ? "," : "") + element;
    wide += "]";
    {
        auto value = read(wide);
        ASSERT_TRUE(value) << value.error().message;
        EXPECT_GT(node_memory::chunk_counts().in_use, before);
    }
    EXPECT_EQ(node_memory::chunk_counts().in_use, before);
}

}
}
