#include "energy/snapshot/saved_identity.h"

#include "platform/time/utc.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quillon_lib::energy_snapshot {
namespace {

TEST(SavedIdentity, ReadsTheThreeMembersAndSkipsTheRest)
{
    std::istringstream europe(R"({"capturedAt":"2026-12-02T18:00:18.182+01:00","requestedDay":"2026-12-01",
        "countries":[{"code":"AT"}],"sources":[]})");
    auto identity = read_saved_identity(europe);
    ASSERT_TRUE(identity) << identity.error().message;
    EXPECT_EQ(ampora::utc::format_rfc3339(identity->capturedAt, 3), "2026-12-02T17:00:18.182Z");
    EXPECT_EQ(identity->requestedDay, "2026-12-01");
    EXPECT_FALSE(identity->country);

    auto country
        = read_saved_identity(R"({"country":{"code":"AT","name":"Austria"},"capturedAt":"2026-12-02 17:00:18Z"})");
    ASSERT_TRUE(country) << country.error().message;
    EXPECT_EQ(country->country, "AT");
    EXPECT_FALSE(country->requestedDay);
}

TEST(SavedIdentity, RefusesWhatIsNotACaptureFile)
{
    for (std::string_view text : { R"({"requestedDay":"2026-12-01"})", R"({"capturedAt":"yesterday"})",
             R"({"capturedAt":"2026-12-02T17:00:18Z","country":{}})", "[]" })
        EXPECT_FALSE(read_saved_identity(text)) << text;
    auto missing = read_saved_identity(R"({"capturedAt":"2026-12-02T17:00:18Z","country":{"name":"x"}})");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "missing field `code` at line 1 column 59");
}

}
}
