// Tests of the kept item texts, which answer the same after the cache moves them together.
#include "library/store/item_text_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon_lib::library::store {
namespace {

std::string cached_text(const ItemTextCache& cache, const std::string& id)
{
    const CachedRead* read = cache.find(id);
    if (!read || !read->result)
        return "<none>";
    return std::string(*read->result);
}

TEST(ItemTextCache, AnswersTheSameTextsAfterMovingThemTogether)
{
    ItemTextCache cache;
    const size_t large = size_t(3) << 20;
    cache.remember("kept", "r1", std::string("kept text"));
    cache.remember("empty", "r1", std::string());
    cache.remember("failed", "r1", ampora::fail("This document contains invalid UTF-8."));
    // Each round replaces the one before, and two texts of 3 MiB cannot share a 4 MiB block, so
    // "a" and "b" leave 6 MiB dead.
    for (char fill : { 'a', 'b', 'c' })
        cache.remember("replaced", std::string("r-") + fill, std::string(large, fill));
    cache.remember("dropped", "r1", std::string(large, 'd'));
    // With the 3 MiB of "dropped" gone too, 9 MiB are dead against 3 MiB and 9 bytes live, enough
    // for reclaim to move the texts.
    cache.keep_only([](const std::string& id) { return id != "dropped"; });
    const char* before = cache.find("replaced")->result->data();

    cache.reclaim();

    // The new block is mapped while the old ones still are, so the address has to differ.
    EXPECT_NE(cache.find("replaced")->result->data(), before);
    EXPECT_EQ(cache.find("replaced")->revision, "r-c");
    EXPECT_EQ(cached_text(cache, "replaced"), std::string(large, 'c'));
    EXPECT_EQ(cached_text(cache, "kept"), "kept text");
    EXPECT_EQ(cached_text(cache, "empty"), "");
    ASSERT_NE(cache.find("failed"), nullptr);
    EXPECT_EQ(cache.find("failed")->result.error().message, "This document contains invalid UTF-8.");
    EXPECT_FALSE(cache.contains("dropped"));
    EXPECT_EQ(cache.size(), 4u);

    cache.remember("kept", "r2", std::string("changed"));
    EXPECT_EQ(cached_text(cache, "kept"), "changed");
    EXPECT_EQ(cached_text(cache, "replaced"), std::string(large, 'c'));
}

TEST(ItemTextCache, KeepsTextsInPlaceWhileFewAreDropped)
{
    ItemTextCache cache;
    cache.remember("one", "r1", std::string(1000, 'x'));
    cache.remember("two", "r1", std::string("two"));
    // Leaves 3 dead bytes against 1000 live, so reclaim returns early and the other text keeps its
    // address.
    cache.forget("two");
    const char* before = cache.find("one")->result->data();
    cache.reclaim();
    EXPECT_EQ(cache.find("one")->result->data(), before);
    EXPECT_FALSE(cache.contains("two"));
    EXPECT_EQ(cached_text(cache, "one"), std::string(1000, 'x'));
}

}
}
