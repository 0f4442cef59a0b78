// The exact text of the revision token and the file identity, with birth times that cannot count.
#include "library/files/status.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::files {

TEST(StatusFingerprints, TokenAndIdentityTexts)
{
    Status status;
    status.device = 2049;
    status.inode = 18446744073709551615u;
    status.size = 0;
    status.modified = { -5, 999'999'999 };
    EXPECT_EQ(token(status), "2049:18446744073709551615:0:-5:999999999");

    struct Case {
        std::optional<Timestamp> born;
        const char* identity;
    };
    const Case cases[] = {
        { std::nullopt, "2049:18446744073709551615:0" },
        { Timestamp { 1'734'432'000, 123'456'789 }, "2049:18446744073709551615:1734432000123456789" },
        { Timestamp { 9'223'372'036'854'775'807, 999'999'999 },
            "2049:18446744073709551615:9223372036854775807999999999" },
        { Timestamp { -1, 0 }, "2049:18446744073709551615:0" },
        { Timestamp { 7, 1'000'000'000 }, "2049:18446744073709551615:0" },
        { Timestamp { 0, 0 }, "2049:18446744073709551615:0" },
    };
    for (const auto& c : cases) {
        status.born = c.born;
        EXPECT_EQ(identity(status), c.identity);
    }
}

}
