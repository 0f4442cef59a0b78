// Tests of the search for administrator settings for Codex.
#include "agent/programs/codex_admin_settings.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

using namespace pellam_agent;

TEST(CodexAdminSettings, LooksAtTheSystemPlacesAndThePlainUsersOwn)
{
    auto paths = codex::admin_settings_paths({ { "USER", "ada" } });
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_EQ(paths.front(), "/etc/codex/config.toml");
    EXPECT_EQ(paths.back(), "/Library/Managed Preferences/ada/com.openai.codex.plist");
    for (const char* user : { "", "a/b" })
        EXPECT_EQ(codex::admin_settings_paths({ { "USER", user } }).size(), 4u) << user;
    EXPECT_EQ(codex::admin_settings_paths({}).size(), 4u);
}

TEST(CodexAdminSettings, NamesTheFirstPlaceThatExists)
{
    quillon_lib::library::testing::TempFolder temp;
    auto first = temp.path() / "config.toml";
    auto second = temp.path() / "requirements.toml";
    EXPECT_EQ(codex::admin_settings_problem({ first, second }), std::nullopt);
    quillon_lib::library::testing::write_file(second, "");
    EXPECT_EQ(codex::admin_settings_problem({ first, second }),
        "Device settings at " + second.string()
            + " prevent this agent from enforcing approvals for Codex. Choose Claude Code or contact your "
              "administrator.");
}
