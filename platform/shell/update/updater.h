// The shell's update facility: the manifest check, the signed package download and the install,
// as the update checker drives them.
#pragma once

#include "platform/config/app_config.h"
#include "platform/error.h"
#include "platform/shell/update/http_get.h"
#include "platform/shell/update/package_install.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ampora::update {

struct Limits {
    HttpLimits manifest { std::chrono::seconds(30), std::chrono::seconds(60), 1024 * 1024 };
    HttpLimits package { std::chrono::seconds(30), std::chrono::minutes(30), 512ull * 1024 * 1024 };
    UnpackLimits unpack;
};

// What the shell registers for the update facility besides the built-in settings. Tests register
// their own, with short limits, a scratch installation and a recorded restart.
struct Facility {
    Limits limits;
    // The manifest's platform key on this build.
    std::string platform = "linux-x86_64";
    std::function<Result<InstallTarget>()> install_target = running_installation;
    // Ends the event loop and starts the program just installed there; the shell sets it.
    std::function<void(const InstallTarget&)> request_restart;
};

struct Settings {
    std::vector<std::string> endpoints;
    // Base64 of a minisign public-key file.
    std::string pubkey;
    bool require_signed_version = true;
    // The running package version.
    std::string current_version;
    std::string platform = "linux-x86_64";
    Limits limits;
};

// The built-in update settings joined with the registered facility.
[[nodiscard]] Settings settings_from(const config::AppConfig& config, const Facility& facility);

// A newer release the manifest announces.
struct Offer {
    // Normalised, without a leading "v".
    std::string version;
    std::string current_version;
    std::optional<std::string> notes;
    std::string url;
    std::string signature;
};

class Updater {
public:
    // Fails only on unusable settings, such as no endpoint.
    [[nodiscard]] static Result<Updater> create(Settings settings);

    // No newer release, an offer, or the reason the check failed. Blocking.
    [[nodiscard]] Result<std::optional<Offer>> check() const;

    // The package bytes, returned only once their signature and signed version have passed.
    // Blocking.
    [[nodiscard]] Result<std::string> download(const Offer& offer) const;

    // Puts the package in place of the installation. Blocking.
    [[nodiscard]] Result<void> install(std::string_view package, const InstallTarget& target) const;

    // Checks the package against the key and the signature's trusted comment against the offer.
    [[nodiscard]] Result<void> verify(const Offer& offer, std::string_view package) const;

private:
    explicit Updater(Settings settings)
        : m_settings(std::move(settings))
    {
    }
    Settings m_settings;
};

}
