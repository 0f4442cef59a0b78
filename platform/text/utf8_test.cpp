// Tests of UTF-8 checks and lossy decoding.
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

namespace ampora::utf8 {
namespace {

TEST(Utf8, ValidityAndReplacement)
{
    struct Case {
        std::string input;
        bool valid;
        std::string lossy;
    };
    const Case cases[] = {
        { "plain", true, "plain" },
        { "caf\xC3\xA9 \xF0\x9F\x98\x80", true, "caf\xC3\xA9 \xF0\x9F\x98\x80" },
        { "a\xFF"
          "b",
            false,
            "a\xEF\xBF\xBD"
            "b" },
        // An overlong form, a surrogate and a truncated sequence each become replacement characters.
        { "\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "x\xE2\x82", false, "x\xEF\xBF\xBD" },
        { "\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valid(c.input), c.valid) << c.input;
        EXPECT_EQ(lossy(c.input), c.lossy) << c.input;
    }
}

TEST(Utf8, FirstCodePointsCountsCharactersNotBytes)
{
    EXPECT_EQ(first_code_points("\xC3\xA9\xC3\xA9x", 2), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(first_code_points("ab", 5), "ab");
}

}
}
