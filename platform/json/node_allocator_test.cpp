// A large text's value made in a region of its own: every chunk goes back once its containers are freed,
// whichever thread frees them and whatever part of the value outlives the rest.
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace ampora::json {
namespace {

// Rows of objects and arrays, about 150 bytes each.
std::string large_text(int rows)
{
    std::string text = "{\"rows\":[";
    for (int row = 0; row < rows; ++row) {
        text += row ? "," : "";
        text += R"({"day":"2026-12-)" + std::to_string(10 + row % 20)
            + R"(","label":"a label long enough to be heap text",)"
            + R"("hourly":[1.5,2.25,-3,4e2,5,6,7,8],"nested":{"a":[],"b":{}}})";
    }
    return text + "],\"tail\":\"end\"}";
}

// Past the size from which a read value is made in a region.
constexpr int large_rows = 10000;

size_t chunks_in_use() { return node_memory::chunk_counts().in_use; }

TEST(NodeAllocator, LargeReadsFillChunksThatAllGoBackWhenTheValueIsFreed)
{
    const size_t before = chunks_in_use();
    {
        auto value = read(large_text(large_rows));
        ASSERT_TRUE(value) << value.error().message;
        EXPECT_GT(chunks_in_use(), before + 4);
        EXPECT_EQ((*value)["rows"][large_rows - 1]["hourly"][3].get<double>(), 400.0);
        EXPECT_EQ((*value)["rows"][7]["label"], "a label long enough to be heap text");
    }
    EXPECT_EQ(chunks_in_use(), before);
}

TEST(NodeAllocator, SmallReadsAndBuiltValuesUseNoChunk)
{
    const size_t before = chunks_in_use();
    auto value = read(large_text(3));
    ASSERT_TRUE(value);
    Value built = Value::object();
    built["rows"] = Value::array({ 1, 2, 3 });
    EXPECT_EQ(chunks_in_use(), before);
}

// A piece moved out keeps only the chunks it lies in; the changes made to a read value afterwards come
// from the C allocator and free as usual.
TEST(NodeAllocator, APieceKeptAfterTheRestIsFreedHoldsOnlyItsOwnChunks)
{
    const size_t before = chunks_in_use();
    Value kept;
    {
        auto value = read(large_text(large_rows));
        ASSERT_TRUE(value);
        kept = std::move((*value)["rows"][1000]);
        (*value)["rows"].push_back(Value::object({ { "added", true } }));
        (*value)["rows"][5]["hourly"].push_back(9);
    }
    EXPECT_LE(chunks_in_use(), before + 2);
    kept["hourly"].push_back(10);
    kept.erase("nested");
    EXPECT_EQ(write(kept),
        R"({"day":"2026-12-10","label":"a label long enough to be heap text",)"
        R"("hourly":[1.5,2.25,-3,400.0,5,6,7,8,10]})");
    kept = Value();
    EXPECT_EQ(chunks_in_use(), before);
}

TEST(NodeAllocator, ValuesFreedOnOtherThreadsGiveTheirChunksBack)
{
    const size_t before = chunks_in_use();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        auto value = read(large_text(large_rows + i));
        ASSERT_TRUE(value);
        threads.emplace_back([owned = std::move(*value)]() mutable { owned = Value(); });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(chunks_in_use(), before);
}

TEST(NodeAllocator, ARefusedLargeTextLeavesNoChunkInUse)
{
    const size_t before = chunks_in_use();
    std::string text = large_text(large_rows);
    text.insert(text.size() - 1, ",\"tail\":1");
    auto value = read(text);
    ASSERT_FALSE(value);
    EXPECT_TRUE(value.error().message.starts_with("duplicate field `tail`")) << value.error().message;
    EXPECT_EQ(chunks_in_use(), before);
}

TEST(NodeAllocator, UnusedChunksAreHandedBackOnRequest)
{
    {
        auto value = read(large_text(large_rows));
        ASSERT_TRUE(value);
    }
    EXPECT_GT(node_memory::chunk_counts().kept, 0u);
    node_memory::release_unused_chunks();
    EXPECT_EQ(node_memory::chunk_counts().kept, 0u);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer tree sees into the chunks: a container read after its value was freed is reported as a
// freed C allocator block would be.
TEST(NodeAllocatorDeathTest, AContainerReadAfterItsValueWasFreedIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Value::array_t* rows = nullptr;
    {
        auto value = read(large_text(large_rows));
        ASSERT_TRUE(value);
        rows = (*value)["rows"].get_ptr<const Value::array_t*>();
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->size(), size_t(large_rows));
    }
    EXPECT_DEATH(
        {
            // To the death test's output, not to the tree's report files, which count as findings.
            __sanitizer_set_report_path("stderr");
            std::printf("%zu\n", rows->size());
        },
        "use-after-poison");
}
#endif

}
}
