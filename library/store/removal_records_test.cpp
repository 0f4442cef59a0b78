// Tests of telling a capture's key from any other folder name under Captures.
#include "library/store/removal_records.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

TEST(CaptureFolderKey, OnlyARealDayAndTimeOfDayMakeAKey)
{
    struct Case {
        const char* key;
        bool valid;
    };
    const Case cases[] = {
        { "2016-01-01T06-00-00Z", true },
        { "2016-01-01T06-00-00.000000000Z", true },
        { "day-2016-01-01-2016-01-01T06-00-00.000000000Z", true },
        { "2016-01-01T23-59-59.5Z", true },
        { "2016-01-01T00-00-00Z", true },
        { "2016-01-01T24-00-00Z", false },
        { "2016-01-01T06-60-00Z", false },
        { "2016-01-01T06-00-60Z", false },
        { "2016-01-01T0a-00-00Z", false },
        { "2016-01-01T06:00:00Z", false },
        { "2016-02-30T06-00-00Z", false },
        { "2016-01-01T06-00-00.0000000000Z", false },
        { "2016-01-01T06-00-00", false },
        { "day-2016-13-01-2016-01-01T06-00-00Z", false },
        { "Sources", false },
    };
    for (const auto& [key, valid] : cases)
        EXPECT_EQ(capture_deletion::key_valid(key), valid) << key;
}

}
}
