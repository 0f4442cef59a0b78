// Tests of the multi-pattern search: what it finds, in which order, and across pieces of a stream.
#include "library/store/pattern_matcher.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

std::vector<size_t> matches(const std::vector<std::string>& patterns, std::string_view text)
{
    auto matcher = PatternMatcher::build(patterns);
    EXPECT_TRUE(matcher.has_value());
    std::vector<size_t> found;
    matcher->search(text, [&](size_t pattern) { found.push_back(pattern); });
    return found;
}

TEST(PatternMatcherTest, FindsPatternsLeftToRightWithoutOverlap)
{
    struct Case {
        std::vector<std::string> patterns;
        std::string text;
        std::vector<size_t> found;
    };
    const Case cases[] = {
        { { "he", "she", "his", "hers" }, "ushers", { 1 } },
        { { "he", "she", "his", "hers" }, "his hers", { 2, 0 } },
        { { "abc", "b" }, "abc", { 1 } },
        { { "bc", "abcd" }, "abcx", { 0 } },
        { { "a", "a" }, "aa", { 0, 0 } },
        { { "aa" }, "aaaa", { 0, 0 } },
        { { "aa" }, "aaa", { 0 } },
        { { "Europe.json" }, "europe.json", {} },
        { { "DE" }, "xDEyDE", { 0, 0 } },
        { { "x\xff" }, std::string("\x00x\xff", 3), { 0 } },
        { { "abcde", "cd" }, "abcdf", { 1 } },
        { { "abcde", "bcd", "c" }, "abcde", { 2 } },
        { { "needle" }, "", {} },
        { { "ab", "b" }, "aab", { 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches(c.patterns, c.text), c.found) << c.text;
}

TEST(PatternMatcherTest, MatchesSpanThePiecesOfAStream)
{
    auto matcher = PatternMatcher::build({ "disk-item-energy-country-K-DE", "Captures/K/Europe.json" });
    ASSERT_TRUE(matcher.has_value());
    std::string text = "see disk-item-energy-country-K-DE and Captures/K/Europe.json.";
    for (size_t piece = 1; piece <= text.size(); ++piece) {
        PatternMatcher::Scan scan(*matcher);
        std::vector<size_t> found;
        for (size_t at = 0; at < text.size(); at += piece)
            scan.feed(std::string_view(text).substr(at, piece), [&](size_t pattern) { found.push_back(pattern); });
        EXPECT_EQ(found, (std::vector<size_t> { 0, 1 })) << piece;
    }
}

TEST(PatternMatcherTest, RefusesAnEmptyPattern)
{
    auto matcher = PatternMatcher::build({ "a", "" });
    ASSERT_FALSE(matcher.has_value());
    EXPECT_EQ(matcher.error().message, "Cannot search for an empty text.");
    EXPECT_TRUE(PatternMatcher::build({}).has_value());
}

}
}
