#include "energy/snapshot/published_day.h"

#include "platform/time/utc.h"
#include "tests/fakes/data_proxy.h"
#include "tests/fakes/fake_curl.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot {
namespace {

using ampora::fakes::DataProxy;
using ampora::fakes::ProxyAt;

TEST(PublishedDay, StatusDaysAreChecked)
{
    DataProxy service("2026-01-05");
    ProxyAt proxy(service.base());
    ampora::ManualClock clock;
    clock.set(ampora::utc::parse_rfc3339("2026-01-05T12:00:00Z").value());
    struct Case {
        std::string body;
        std::string answer;
    } cases[] = {
        { R"({"latestCompleteDay":"2026-01-05","extra":[1]})", "2026-01-05" },
        { R"({"latestCompleteDay":"2026-01-06"})", "The snapshot day must be a valid UTC date through today." },
        { R"({"latestCompleteDay":"2026-1-05"})", "The snapshot day must be a valid UTC date through today." },
        { R"({"latestCompleteDay":"soon"})", "Enter a calendar date as YYYY-MM-DD." },
        { R"({"latestCompleteDay":20260105})", "The provider returned an invalid response." },
        { R"({"latestCompleteDay":null})", "The publisher has no completed electricity day yet." },
        { R"({})", "The publisher has no completed electricity day yet." },
    };
    for (const auto& c : cases) {
        service.answer("entsoe/status", { 200, c.body });
        auto day = published_electricity_day(clock);
        EXPECT_EQ(day ? *day : day.error().message, c.answer) << c.body;
    }
    service.answer("entsoe/status", { 404, "", "Not Found" });
    auto missing = published_electricity_day(clock);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "The provider rejected the request.");
}

}
}
