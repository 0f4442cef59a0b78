// The events a running capture sends the pages, byte for byte.
#include "energy/catalogue/capture_progress.h"

#include "tests/support/app_fixture.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::energy {
namespace {

TEST(CaptureProgress, EachReportIsOneEventToEveryPage)
{
    auto link = std::make_shared<ampora::testing::RecordingLink>();
    auto app = ampora::testing::make_test_application(link);
    // The day and source are given once here and must reappear in each report's payload, while
    // only the counts change.
    auto progress = capture_progress(app, "2026-01-05", "storage");
    progress(1, 3);
    progress(3, 3);
    snapshots_changed(app);

    auto sent = link->events();
    ASSERT_EQ(sent.size(), 3u);
    // No window is named on the event, which is how it goes to every page rather than one.
    EXPECT_FALSE(sent[0].window.has_value());
    EXPECT_EQ(sent[0].event, "energy-capture-progress");
    EXPECT_EQ(
        ampora::json::write(sent[0].payload), R"({"completed":1,"date":"2026-01-05","source":"storage","total":3})");
    EXPECT_EQ(
        ampora::json::write(sent[1].payload), R"({"completed":3,"date":"2026-01-05","source":"storage","total":3})");
    EXPECT_EQ(sent[2].event, "energy-snapshots-changed");
    // The list change carries an empty object, not null, so pages get an object from either event.
    EXPECT_EQ(ampora::json::write(sent[2].payload), "{}");
}

}
}
