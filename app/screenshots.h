// Screenshots: the interactive capture, the cache of PNG files under the user's cache folder and
// the page's view of it, and the PNG bytes handed to agent turns.
#pragma once

#include "library/files/dir.h"
#include "library/files/status.h"
#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/uuid/uuid.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ampora::shell {
class Application;
}

namespace quillon_lib::screenshots {

using ampora::Result;
using library::files::Dir;

// One cached screenshot as the page sees it.
struct Screenshot {
    std::string id;
    // "Screenshot 2026-03-03 at 14.05.09.png", in the local time zone.
    std::string name;
    // Milliseconds since 1970-01-01T00:00:00Z.
    uint64_t created_at = 0;
    uint64_t bytes = 0;

    ampora::json::Value to_json() const;
};

struct Settings {
    // The interactive capture program, run as `<picker> -s -f png <file>`; from
    // AMPORA_CAPTURE_PROGRAM, else maim.
    std::filesystem::path picker = "/usr/bin/maim";

    static Settings from_environment();
};

// The open `screenshots` folder of the cache, created (0700) when missing.
[[nodiscard]] Result<Dir> cache_dir(const ampora::shell::Application& app);

// The bytes of "<id>.png": present, at most 5 MiB and a PNG.
[[nodiscard]] Result<std::string> png(const Dir& cache, const ampora::Uuid& id);

// The screenshot a cached file's status describes: its birth time, else its modification time.
[[nodiscard]] Result<Screenshot> metadata(const ampora::Uuid& id, const library::files::Status& status);

// The PNG bytes of up to four screenshots, in the given order.
[[nodiscard]] Result<std::vector<std::string>> attachments(
    const ampora::shell::Application& app, const std::vector<ampora::Uuid>& ids);

// The command bodies.
[[nodiscard]] boost::asio::awaitable<Result<std::optional<Screenshot>>> capture_screenshot(
    const ampora::shell::Application& app, Settings settings);
[[nodiscard]] Result<std::vector<Screenshot>> list_screenshots(const ampora::shell::Application& app);
[[nodiscard]] boost::asio::awaitable<Result<std::string>> screenshot_preview(
    const ampora::shell::Application& app, ampora::Uuid id);
[[nodiscard]] Result<void> delete_screenshot(const ampora::shell::Application& app, const ampora::Uuid& id);

}
