// The fake companion of the day mode (tests/fakes/energy_provider) linked into a folder of the
// test's as "energy-provider", steered by files beside the link.
#pragma once

#include "platform/process/child.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <string>

namespace ampora::fakes {

class DayCompanion {
public:
    DayCompanion()
    {
        std::filesystem::create_symlink(std::filesystem::path(AMPORA_FAKES_DIR) / "energy_provider", program());
    }
    std::filesystem::path program() const { return m_folder.path() / "energy-provider"; }
    void set(const std::string& suffix, const std::string& content)
    {
        quillon_lib::library::testing::write_file(program().string() + suffix, content);
    }
    std::string recorded(const std::string& suffix) const
    {
        return quillon_lib::library::testing::read_file(program().string() + suffix);
    }
    bool ran() const { return std::filesystem::exists(program().string() + ".args"); }

    // The day mode's command for 2026-01-05, all feeds, with a key.
    process::Launch command() const
    {
        process::Launch launch;
        launch.program = program();
        launch.arguments = { "2026-01-05", "all" };
        launch.environment = { "ENTSOE_API_KEY=entsoe-key" };
        launch.working_folder = std::filesystem::temp_directory_path();
        return launch;
    }

private:
    quillon_lib::library::testing::TempFolder m_folder;
};

}
