#include "platform/shell/update/version_order.h"

#include <gtest/gtest.h>

using namespace ampora::update;

namespace {

std::strong_ordering order(std::string_view a, std::string_view b)
{
    auto x = parse_version(a);
    auto y = parse_version(b);
    EXPECT_TRUE(x) << a;
    EXPECT_TRUE(y) << b;
    return compare(*x, *y);
}

}

TEST(VersionOrder, EachPairOrdersAsReleasesDo)
{
    // Every pair is strictly ascending.
    const std::pair<const char*, const char*> ascending[] = {
        { "0.1.9", "0.2.0" },
        { "0.2.0", "0.3.0-beta.1" },
        { "0.2.0-rc.1", "0.2.0" },
        { "0.2.0", "0.2.0+1" },
        { "0.9.0", "0.10.0" },
        { "1.0.0-alpha", "1.0.0-alpha.1" },
        { "1.0.0-alpha.1", "1.0.0-alpha.beta" },
        { "1.0.0-alpha.beta", "1.0.0-beta" },
        { "1.0.0-beta.2", "1.0.0-beta.11" },
        { "1.0.0-beta.11", "1.0.0-rc.1" },
        { "1.0.0-rc.1", "1.0.0" },
        { "1.0.0-99999999999999999999", "1.0.0-100000000000000000000" },
        { "1.0.0+2", "1.0.0+10" },
        { "1.0.0+1", "1.0.0+01" },
        { "1.0.0+9", "1.0.0+a" },
        { "1.0.0+Z", "1.0.0+a" },
        { "1.0.0+a", "1.0.0+a.0" },
    };
    for (auto [low, high] : ascending) {
        EXPECT_EQ(order(low, high), std::strong_ordering::less) << low << " < " << high;
        EXPECT_EQ(order(high, low), std::strong_ordering::greater) << high << " > " << low;
    }
    EXPECT_EQ(order("v0.3.0", "0.3.0"), std::strong_ordering::equal);
    EXPECT_EQ(order("1.0.0+001", "1.0.0+001"), std::strong_ordering::equal);
}

TEST(VersionOrder, TextThatIsNotAVersionIsRefused)
{
    for (auto text :
        { "", "v", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b", "1.2.x", " 1.2.3" })
        EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
    EXPECT_TRUE(parse_version("vvv1.2.3-0.a-b+007"));
}

TEST(VersionOrder, SameVersionWeighsEveryPartAsWritten)
{
    EXPECT_TRUE(same_version(*parse_version("v0.3.0+7"), *parse_version("0.3.0+7")));
    EXPECT_FALSE(same_version(*parse_version("0.3.0+7"), *parse_version("0.3.0+07")));
    EXPECT_FALSE(same_version(*parse_version("0.3.0"), *parse_version("0.3.0-rc.1")));
    EXPECT_EQ(to_text(*parse_version("v1.4.0-rc.2+b5")), "1.4.0-rc.2+b5");
}
