#include "app/lifecycle.h"
#include "tests/support/app_fixture.h"

#include "agent/host/agent_host.h"
#include "app/credentials/credential_store.h"
#include "energy/snapshot/neighbours.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace quillon_lib;

TEST(Lifecycle, SetupResolvesFoldersAndRegistersTheAgentHost)
{
    auto home = std::filesystem::path(::testing::TempDir()) / "lifecycle-home";
    std::filesystem::remove_all(home);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    // The update loop that setup starts keeps the application for the life of the process (its first
    // check comes 15 seconds later), so it outlives this test.
    auto& app = *new ampora::shell::Application(ampora::testing::make_test_application());

    ASSERT_TRUE(setup(app));
    EXPECT_EQ(app.folders().app_data, std::filesystem::canonical(home / "data" / "com.tarnell.ampora"));
    EXPECT_EQ(app.folders().cache, std::filesystem::canonical(home / "cache" / "com.tarnell.ampora"));
    auto host = app.find_state<pellam_agent::AgentHost>();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->data_folder(), app.folders().app_data);
    // The key-group lock lives in the settings folder that setup handed to the key store.
    EXPECT_TRUE(credentials::credential_store().lock_group());
    EXPECT_TRUE(std::filesystem::is_directory(app.folders().app_data / ".provider-keys-lock"));
    // Boards the captures read go to the hourly store of the same folder.
    EXPECT_EQ(energy_snapshot::set_hourly_store(std::nullopt), app.folders().app_data / "Hourly");

    ASSERT_TRUE(exit_handler(app));
    EXPECT_TRUE(host->is_shut_down());
}

TEST(Lifecycle, ExitHandlerWithoutAnAgentHostFails)
{
    auto app = ampora::testing::make_test_application();
    EXPECT_FALSE(exit_handler(app));
}
