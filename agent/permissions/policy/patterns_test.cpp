#include "agent/permissions/policy/patterns.h"

#include <gtest/gtest.h>

namespace pellam_agent::policy {

namespace {

const std::filesystem::path project = "/srv/work/project";

std::string repeated(std::string_view piece, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

}

TEST(ExpandBraces, ExpandsInOrderAndRefusesUnbalancedBraces)
{
    using List = std::vector<std::string>;
    EXPECT_EQ(expand_braces("a{b,c}d"), (List { "abd", "acd" }));
    EXPECT_EQ(expand_braces("a{,b}c"), (List { "ac", "abc" }));
    EXPECT_EQ(expand_braces("{a,b}{1,2}"), (List { "a1", "a2", "b1", "b2" }));
    EXPECT_EQ(expand_braces("x{a,{b,c}}"), (List { "xa", "xb", "xc" }));
    EXPECT_EQ(expand_braces("plain"), (List { "plain" }));
    EXPECT_EQ(expand_braces(""), (List { "" }));
    EXPECT_FALSE(expand_braces("a}b"));
    EXPECT_FALSE(expand_braces("a{b"));
    EXPECT_FALSE(expand_braces("a}{b}"));
}

TEST(ExpandBraces, StopsAfter256Expansions)
{
    // Eight groups of two give 256; a ninth binary group or 257 alternatives are too many.
    EXPECT_EQ(expand_braces(repeated("{a,b}", 8))->size(), 256u);
    EXPECT_FALSE(expand_braces(repeated("{a,b}", 9)));
    std::string wide = "{" + repeated("x,", 256) + "y}";
    EXPECT_FALSE(expand_braces(wide));
}

TEST(NameMatches, MatchesBytesWithWildcardsAndClasses)
{
    struct Case {
        std::string_view pattern;
        std::string_view name;
        std::optional<bool> expected;
    };
    std::vector<Case> cases {
        { ".p*", ".pellam", true },
        { "*", "", true },
        { "*m", ".pellam", true },
        { ".?ellam", ".pellam", true },
        { ".p?", ".pellam", false },
        { "*l*l*", ".pellam", true },
        { "*a*a*", ".pellam", false },
        { "*x*", ".pellam", false },
        { ".[a-z]ellam", ".pellam", true },
        { ".[!p]ellam", ".pellam", false },
        { ".[^q]ellam", ".pellam", true },
        { "[]]", "]", true },
        { ".[pq", ".pellam", std::nullopt },
        { "x[", "y", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(name_matches(c.pattern, c.name), c.expected) << c.pattern;
}

TEST(SearchPlace, PatternLimitsHoldAtEachBoundary)
{
    auto at = [](std::string pattern) { return search_place(std::nullopt, pattern, project); };
    EXPECT_EQ(at(repeated("*", 32)), Place(Inside {}));
    EXPECT_EQ(at(repeated("*", 33)), Place(Unclear {}));
    EXPECT_EQ(at(repeated("{", 8) + "a" + repeated("}", 8)), Place(Inside {}));
    EXPECT_EQ(at(repeated("{", 9) + "a" + repeated("}", 9)), Place(Unclear {}));
    EXPECT_EQ(at(repeated("{a,b}", 8)), Place(Inside {}));
    EXPECT_EQ(at(repeated("{a,b}", 8) + "{c,d}"), Place(Unclear {}));
    EXPECT_EQ(at(std::string(4096, 'a')), Place(Inside {}));
    EXPECT_EQ(at(std::string(4097, 'a')), Place(Unclear {}));
    EXPECT_EQ(at(""), Place(Unclear {}));
    EXPECT_EQ(at("*.[ch]"), Place(Unclear {}));
    EXPECT_EQ(at("*\u200b.txt"), Place(Unclear {}));
}

TEST(SearchPlace, FindsTheHiddenFolderAndLeavingPatterns)
{
    struct Case {
        std::optional<std::string> folder;
        std::string pattern;
        Place expected;
    };
    std::vector<Case> cases {
        { std::nullopt, "*.txt", Inside {} },
        { std::nullopt, "src/**/*.rs", Inside {} },
        { "src", "*.rs", Inside {} },
        { std::nullopt, ".p*", DataFolder {} },
        { std::nullopt, "**/.P*/x", DataFolder {} },
        { std::nullopt, ".{a,pellam}", DataFolder {} },
        { std::nullopt, ".{a,pel}{lam,x}", DataFolder {} },
        { std::nullopt, "sub/.Pellam/*", DataFolder {} },
        { std::nullopt, ".git/*", Inside {} },
        { std::nullopt, "../*", Unclear {} },
        { std::nullopt, "a/../*", Unclear {} },
        { std::nullopt, "a/{..,b}/*", Unclear {} },
        { std::nullopt, "a/$x/*", Unclear {} },
        { std::nullopt, "a/~/*", Unclear {} },
        { std::nullopt, "a//*", Unclear {} },
        { std::nullopt, "/srv/other/*.txt", Outside { "/srv/other" } },
        { std::nullopt, "/srv/work/project/src/*", Inside {} },
        { std::nullopt, "/srv/work/project/.p*", DataFolder {} },
        { "..", "*", Unclear {} },
        { "/srv/other", "*", Outside { "/srv/other" } },
        { std::nullopt, "{a,b", Unclear {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(search_place(c.folder, c.pattern, project), c.expected) << c.pattern;
    EXPECT_EQ(search_place("src", std::nullopt, project), Place(Inside {}));
}

}
