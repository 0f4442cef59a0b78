/*
 * Checks the configuration as built from the compiled-in values, both its plain fields and the
 * answers it gives about windows, shell commands and URLs.
 */
#include "ui/app_config.h"

#include <gtest/gtest.h>

using namespace ampora::config;

TEST(AppConfig, IdentityAndTheOneWindow)
{
    auto config = build_app_config();
    ASSERT_TRUE(config) << config.error().message;
    EXPECT_EQ(config->product_name, "Ampora");
    // Must change together with AMPORA_VERSION.
    EXPECT_EQ(config->version_text, "0.2.0");
    EXPECT_EQ(config->identifier, "com.tarnell.ampora");
    ASSERT_EQ(config->windows.size(), 1u);
    const WindowEntry* main = config->window("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->url, "index.html");
    EXPECT_EQ(main->title, "Ampora");
    EXPECT_EQ(main->width, 1140);
    EXPECT_EQ(main->height, 820);
    EXPECT_EQ(main->min_width, 780);
    EXPECT_EQ(main->min_height, 540);
    // Window labels are matched with case.
    EXPECT_EQ(config->window("Main"), nullptr);
    // Searches the written JSON text, so it relies on the writer putting no space after the colon.
    EXPECT_EQ(
        ampora::json::write(config->updater_json()).find("\"requireSignedVersion\":true") != std::string::npos, true);
}

TEST(AppConfig, ShellCommandsOnlyForTheMainWindow)
{
    auto config = *build_app_config();
    EXPECT_TRUE(config.permits("main", "event", "listen"));
    EXPECT_FALSE(config.permits("pane-canvas", "event", "listen"));
    // Neither this command nor window set_size is in the granted table, so even the main window is
    // refused.
    EXPECT_FALSE(config.permits("main", "updater", "check"));
    EXPECT_FALSE(config.permits("main", "window", "set_size"));
}

TEST(AppConfig, OpenUrlScope)
{
    auto config = *build_app_config();
    for (auto url : { "https://example.org", "http://example.org/a", "mailto:a@b.c", "tel:+4512345678" })
        EXPECT_TRUE(config.may_open_url(url)) << url;
    // The last two come close to an allowed pattern: one lacks the slashes, the other differs only
    // in case.
    for (auto url : { "ftp://example.org", "file:///etc/passwd", "javascript:alert(1)", "https:", "HTTPS://x" })
        EXPECT_FALSE(config.may_open_url(url)) << url;
}
