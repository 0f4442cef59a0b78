#include "platform/shell/ui_thread.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace ampora::shell;

namespace {

// Stands in for a UI-thread-only entry point, so the message can be checked for its name.
void touch_window(const UiThread& thread) { AMPORA_ASSERT_UI_THREAD(thread); }

void on_another_thread(const std::function<void()>& work) { std::thread(work).join(); }

class UiThreadCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!thread_checks_enabled)
            GTEST_SKIP() << "thread checks are off in this build";
        // The checks abort from a second thread; a fresh process per death test keeps that safe.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

}

TEST_F(UiThreadCheck, TheCreatingThreadPassesAndAnyOtherAbortsNamingTheFunction)
{
    UiThread ui;
    touch_window(ui);
    EXPECT_TRUE(ui.is_current());
    EXPECT_DEATH(on_another_thread([&] { touch_window(ui); }),
        "touch_window\\(const ampora::shell::UiThread&\\) must run on the UI thread but was called from another "
        "thread");
}

TEST_F(UiThreadCheck, ALoopThreadThatClaimsTheMarkerBecomesTheUiThread)
{
    UiThread ui;
    on_another_thread([&] {
        ui.claim();
        touch_window(ui);
    });
    EXPECT_FALSE(ui.is_current());
    EXPECT_DEATH(touch_window(ui), "must run on the UI thread");
}
