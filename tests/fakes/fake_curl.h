// The fake curl program linked into a test's own folder, and a guard that points the data-proxy
// client at other settings for one test.
#pragma once

#include "energy/services/proxy_settings.h"
#include "tests/fakes/recorded_arguments.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ampora::fakes {

// The fake curl linked into a folder of the test's, steered by files beside the link.
class FakeCurl {
public:
    FakeCurl() { std::filesystem::create_symlink(std::filesystem::path(AMPORA_FAKES_DIR) / "fake_curl", program()); }
    std::filesystem::path program() const { return m_folder.path() / "curl"; }
    void set(const std::string& suffix, const std::string& content)
    {
        quillon_lib::library::testing::write_file(program().string() + suffix, content);
    }
    std::string recorded(const std::string& suffix) const
    {
        return quillon_lib::library::testing::read_file(program().string() + suffix);
    }
    bool ran() const { return std::filesystem::exists(program().string() + ".args"); }

private:
    quillon_lib::library::testing::TempFolder m_folder;
};

// Points the client at other settings for one test.
class ProxyAt {
public:
    explicit ProxyAt(std::string base, std::string curl = "/usr/bin/curl")
        : m_previous(
            quillon_lib::energy_snapshot::testing::replace_proxy_settings({ std::move(base), std::move(curl) }))
    {
    }
    ~ProxyAt() { quillon_lib::energy_snapshot::testing::replace_proxy_settings(m_previous); }
    ProxyAt(const ProxyAt&) = delete;
    ProxyAt& operator=(const ProxyAt&) = delete;

private:
    quillon_lib::energy_snapshot::ProxySettings m_previous;
};

}
