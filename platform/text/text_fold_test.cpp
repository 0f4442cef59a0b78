#include "platform/text/text_fold.h"

#include <gtest/gtest.h>

using namespace ampora::text;

TEST(TextFold, TrimsUnicodeWhiteSpaceOnly)
{
    struct Case {
        std::string_view text;
        std::string_view trimmed;
    };
    const Case cases[] = {
        { "  PDF ", "PDF" },
        { "\t\n\v\f\r x \r\n", "x" },
        { "\u00a0\u2003\u3000inner space\u2028\u0085", "inner space" },
        // Zero-width space and the byte-order mark are not white space.
        { "\u200bword\ufeff", "\u200bword\ufeff" },
        { " \u3000 ", "" },
        { "", "" },
        { "é", "é" },
    };
    for (auto& c : cases)
        EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

TEST(TextFold, SplitsAtUnicodeWhiteSpace)
{
    using Words = std::vector<std::string_view>;
    EXPECT_EQ(split_white_space("2.1.340 (Claude Code)"), (Words { "2.1.340", "(Claude", "Code)" }));
    EXPECT_EQ(split_white_space("\u00a0codex-cli\u30000.172.3\n"), (Words { "codex-cli", "0.172.3" }));
    EXPECT_EQ(split_white_space("a\u200bb"), (Words { "a\u200bb" }));
    EXPECT_EQ(split_white_space(" \t "), Words {});
}

TEST(TextFold, LowerCasesWithTheFullMapping)
{
    struct Case {
        std::string_view text;
        std::string_view lowered;
    };
    const Case cases[] = {
        { "Grid FLEXIBILITY 2040", "grid flexibility 2040" },
        { "ÉNERGIE", "énergie" },
        { "İ", "i\u0307" },
        { "STRAẞE", "straße" },
        { "ΟΔΟΣ ΣΑΣ", "οδος σας" },
        { "ǅ", "ǆ" },
        { "Ωhm", "ωhm" },
    };
    for (auto& c : cases)
        EXPECT_EQ(lower_case(c.text), c.lowered) << c.text;
}
