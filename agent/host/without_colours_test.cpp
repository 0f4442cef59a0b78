/*
 * Checks that escape sequences leave a text and that the last line with content is chosen.
 */
#include "agent/host/without_colours.h"

#include <gtest/gtest.h>

namespace pellam_agent::run {

TEST(WithoutColours, SequencesAndLoneEscapes)
{
    EXPECT_EQ(without_colours("\x1b[31mError:\x1b[0m bad  "), "Error: bad");
    // The literal is split because "\x1bb" would be read as one longer hexadecimal escape.
    EXPECT_EQ(without_colours("a\x1b"
                              "b\x1b"),
        "ab");
    EXPECT_EQ(without_colours("x\x1b[12"), "x");
}

TEST(WithoutColours, DetailIsTheLastNonBlankLine)
{
    EXPECT_EQ(detail_from_error_tail("first\n\x1b[31mfailed here\x1b[0m\r\n\n"), "failed here");
    EXPECT_EQ(detail_from_error_tail(" \n\t\n"), std::nullopt);
    EXPECT_EQ(detail_from_error_tail(std::string(800, 'e'))->size(), 500u);
}

}
