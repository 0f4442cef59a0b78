// The fake energy-provider companion linked into a test's folder and put in place of the real one
// for the test's lifetime; steered and read through files beside the link (see the script).
#pragma once

#include "energy/sources/companion.h"
#include "platform/process/child.h"
#include "tests/fakes/recorded_arguments.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ampora::fakes {

class FakeEnergyProvider {
public:
    FakeEnergyProvider()
    {
        std::filesystem::create_symlink(std::filesystem::path(AMPORA_FAKES_DIR) / "energy_provider", program());
        m_previous = quillon_lib::energy_snapshot::testing::replace_companion_path(program());
    }
    ~FakeEnergyProvider() { quillon_lib::energy_snapshot::testing::replace_companion_path(m_previous); }
    FakeEnergyProvider(const FakeEnergyProvider&) = delete;
    FakeEnergyProvider& operator=(const FakeEnergyProvider&) = delete;

    std::filesystem::path program() const { return m_folder.path() / "energy-provider"; }
    // Writes the steering file `<program><suffix>` (".out", ".eex.out", ".progress", ".exit", ...).
    void set(const std::string& suffix, const std::string& content = {})
    {
        quillon_lib::library::testing::write_file(program().string() + suffix, content);
    }
    std::string recorded(const std::string& suffix) const
    {
        return quillon_lib::library::testing::read_file(program().string() + suffix);
    }
    bool ran() const { return std::filesystem::exists(program().string() + ".args"); }
    std::vector<std::string> arguments() const { return split_nul(recorded(".args")); }

    // The day mode's command for 2026-01-05, all feeds, with a key, as the direct run prepares it.
    process::Launch day_command() const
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
    std::filesystem::path m_previous;
};

}
