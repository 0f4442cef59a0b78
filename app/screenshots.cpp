// Screenshots.
#include "app/screenshots.h"

#include "platform/fs/private_temp.h"
#include "platform/image/png_header.h"
#include "platform/process/child_wait.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/semaphore.h"
#include "platform/screen/resize.h"
#include "platform/shell/application.h"
#include "platform/text/base64.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace quillon_lib::screenshots {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using ampora::fail;
using ampora::Uuid;
using library::files::Create;

namespace {

// 5 * 1024 * 1024 bytes. A capture of exactly this size is kept as it is, and one byte more makes
// it shrink. The same number bounds reads from the cache, so lowering it would make larger files
// already stored unreadable.
constexpr uint64_t largest_screenshot = 5'242'880;
constexpr uint32_t thumbnail_side = 256;
constexpr const char* not_taken
    = "The screenshot could not be taken; check that the screen capture program can reach your display and try again.";

// Defines how a cache file is named after its id. list_screenshots rebuilds names with it and
// skips those that differ, so a changed format would hide files stored before.
std::string file_name(const Uuid& id) { return id.to_string() + ".png"; }

// One screen picker at a time in the whole process; a second request is refused, not queued.
ampora::runtime::Semaphore& picker()
{
    // Allocated once and never freed, so the semaphore is not destroyed at process exit while a
    // capture may still hold it.
    static auto* slot = new ampora::runtime::Semaphore(1);
    return *slot;
}

// Tells a cancelled selection from a real failure by the picker's error text. A part of a word is
// enough, so "Cancelled" and "selection canceled" both match.
bool mentions_cancel(std::string text)
{
    // Lowers ASCII letters alone, for instance 'C' (67) to 'c' (99), whatever the locale; the
    // bytes of UTF-8 characters stay as they are.
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
    return text.find("cancel") != std::string::npos;
}

// Only what a screen picker needs to reach the display; provider keys and the like stay behind.
std::vector<std::string> picker_environment()
{
    return ampora::process::environment_subset({ "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "HOME",
        "PATH", "LANG", "LC_ALL", "LC_CTYPE" });
}

// The paths are taken by value, so they live in the coroutine and then in the job; references
// could outlive what they point to while the coroutine is suspended.
asio::awaitable<Result<void>> resize(fs::path input, fs::path output, uint32_t side)
{
    auto job = [input = std::move(input), output = std::move(output), side] {
        return ampora::screen::resize_png(input, output, side);
    };
    co_return co_await ampora::runtime::run_blocking(std::move(job));
}

// Names a screenshot by its time in the local zone: 1772546709 gives "Screenshot 2026-03-03 at
// 14.05.09.png" in UTC and 15.05.09 in Oslo. The same file can thus be listed under another name
// after a change of time zone.
Result<std::string> format_name(int64_t seconds)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local {};
    if (!::localtime_r(&time, &local))
        return ampora::fail_os();
    char text[64];
    size_t length = std::strftime(text, sizeof text, "%Y-%m-%d at %H.%M.%S", &local);
    return "Screenshot " + std::string(text, length) + ".png";
}

// Keeps a screenshot that fits the cache from the capture, shrinking it when it is too large.
asio::awaitable<Result<std::string>> fitting_picture(const fs::path& folder)
{
    fs::path capture = folder / "capture.png";
    fs::path candidate = capture;
    // Each pass measures the current candidate and makes a smaller one if it is too large. A 12 MB
    // capture is resized to 1800; if that fits, the second pass stops, otherwise the capture is
    // resized to 1024.
    for (uint32_t side : { 1800u, 1024u }) {
        std::error_code error;
        uint64_t size = fs::file_size(candidate, error);
        if (error)
            co_return fail(error.message());
        if (size <= largest_screenshot)
            break;
        // Always from the capture itself, never from an earlier smaller picture.
        fs::path smaller = folder / ("resized-" + std::to_string(side) + ".png");
        auto resized = co_await resize(capture, smaller, side);
        if (!resized)
            co_return std::unexpected(resized.error());
        candidate = smaller;
    }
    // The loop doesn't measure the 1024 picture, so the limit on this read is what refuses one
    // that is still too large. A small file that isn't a PNG passes the loop unchanged and is
    // caught by the signature check.
    auto bytes = ampora::fs::read_small_file(candidate, largest_screenshot);
    if (!bytes || bytes->size() < 8 || !ampora::image::has_png_signature(*bytes))
        co_return fail("The selection could not be saved as a PNG. Try capturing a smaller area.");
    co_return std::move(*bytes);
}

// Writes the picture under a new random id, then opens the stored file and describes it from its
// status. The result therefore carries the same time and size that list_screenshots reads later.
Result<Screenshot> store(const ampora::shell::Application& app, const std::string& bytes)
{
    Uuid id = Uuid::v4();
    auto cache = TRY(cache_dir(app));
    TRY(cache.atomic(file_name(id), bytes));
    auto file = TRY(cache.file(file_name(id)));
    return metadata(id, file.status());
}

}

ampora::json::Value Screenshot::to_json() const
{
    ampora::json::Value value = ampora::json::Value::object();
    value["id"] = id;
    value["name"] = name;
    value["createdAt"] = created_at;
    value["bytes"] = bytes;
    return value;
}

Settings Settings::from_environment()
{
    Settings settings;
    // An empty variable counts as unset and keeps the default. The path isn't checked here; a
    // program that doesn't exist shows up when capture_screenshot tries to run it.
    if (const char* picker = std::getenv("AMPORA_CAPTURE_PROGRAM"); picker && *picker)
        settings.picker = picker;
    return settings;
}

Result<Dir> cache_dir(const ampora::shell::Application& app)
{
    const fs::path& folder = app.folders().cache;
    if (folder.empty())
        return fail("Screenshot cache unavailable.", ampora::ErrorKind::Unavailable);
    // The second attempt, without creation, covers a folder that can be opened although the
    // creating call failed.
    auto opened = Dir::root(folder, Create::Yes);
    if (!opened)
        opened = Dir::root(folder, Create::No);
    if (!opened)
        return std::unexpected(opened.error());
    // Opening can succeed and still yield no folder, when it is absent and was not to be created.
    // That is reported as unavailable, not as a file system error.
    if (!*opened)
        return fail("Screenshot cache unavailable.", ampora::ErrorKind::Unavailable);
    auto screenshots = (*opened)->ensure("screenshots");
    if (screenshots)
        return screenshots;
    // If the subfolder cannot be ensured, an existing one is still used. The error from ensure is
    // dropped in favour of what this lookup finds.
    auto present = TRY((*opened)->sub_if_present("screenshots"));
    if (!present)
        return fail("Folder screenshots no longer exists.", ampora::ErrorKind::NotFound);
    return std::move(*present);
}

Result<std::string> png(const Dir& cache, const Uuid& id)
{
    // Checked before reading, so that a deleted screenshot gets its own message and the NotFound
    // kind instead of a plain read error.
    if (!TRY(cache.exists(file_name(id))))
        return fail("A screenshot is no longer in the cache. Remove it from the draft or capture it again.",
            ampora::ErrorKind::NotFound);
    auto bytes = TRY(cache.bytes(file_name(id), largest_screenshot));
    // The PNG signature is eight bytes long, so shorter content is refused before it is compared.
    if (bytes.size() < 8 || !ampora::image::has_png_signature(bytes))
        return fail("The cached screenshot is not a PNG.");
    return bytes;
}

Result<Screenshot> metadata(const Uuid& id, const library::files::Status& status)
{
    auto valid = [](const library::files::Timestamp& time) {
        return time.nanoseconds >= 0 && time.nanoseconds < 1'000'000'000;
    };
    // The birth time wins if the file system gives one with nanoseconds in range; a malformed one
    // falls back to the modification time without an error. If that is malformed too, the result
    // is EINVAL.
    library::files::Timestamp time = status.modified;
    if (status.born && valid(*status.born))
        time = *status.born;
    if (!valid(time))
        return ampora::fail_os(EINVAL);
    // created_at is unsigned, so a negative time would wrap round to a huge number in the cast
    // below.
    if (time.seconds < 0)
        return fail("The screenshot's time lies before 1970.");
    Screenshot screenshot;
    screenshot.id = id.to_string();
    screenshot.name = TRY(format_name(time.seconds));
    // Seconds and nanoseconds become milliseconds, rounded down: 1772546709 s and 987,654,321 ns
    // give 1772546709987.
    screenshot.created_at
        = static_cast<uint64_t>(time.seconds) * 1000 + static_cast<uint64_t>(time.nanoseconds) / 1'000'000;
    screenshot.bytes = status.size;
    return screenshot;
}

Result<std::vector<std::string>> attachments(const ampora::shell::Application& app, const std::vector<Uuid>& ids)
{
    std::vector<std::string> pictures;
    // An empty list returns before the cache is opened, so a message without pictures works even
    // where no cache folder can be had.
    if (ids.empty())
        return pictures;
    if (ids.size() > 4)
        return fail("Attach up to 4 screenshots per message.");
    auto cache = TRY(cache_dir(app));
    // The first screenshot that can't be read fails the whole call, so the caller never gets a
    // shorter list. An id given twice is read twice.
    for (auto& id : ids)
        pictures.push_back(TRY(png(cache, id)));
    return pictures;
}

asio::awaitable<Result<std::optional<Screenshot>>> capture_screenshot(
    const ampora::shell::Application& app, Settings settings)
{
    // Held until the command ends, on every path.
    auto held = picker().try_acquire();
    if (!held)
        co_return fail("The screenshot picker is already open.", ampora::ErrorKind::Busy);
    // No permission guards screen capture on X11, so there is nothing to ask for first.

    auto folder = ampora::fs::PrivateTempFolder::create();
    // The folder object has to live until the picture has been read and stored, as the picker, the
    // resizing and the reading all work on files inside it.
    if (!folder)
        co_return std::unexpected(folder.error());
    fs::path capture = folder->path() / "capture.png";
    // Both output streams are collected; the error output is needed below to tell a cancelled
    // selection from a failure.
    ampora::process::Launch launch { settings.picker, { "-s", "-f", "png", capture.string() }, picker_environment(),
        ampora::process::Output::Collect, ampora::process::Output::Collect };
    auto finished = co_await ampora::process::run_async(std::move(launch));
    if (!finished)
        co_return std::unexpected(finished.error());

    std::error_code error;
    bool written = fs::exists(capture, error);
    if (!written) {
        // Without a file, only a failing exit with an error text that doesn't mention cancelling
        // counts as an error. Exit 1 with "selection cancelled", or with no text at all, means
        // that the user took nothing.
        bool failed
            = !finished->success() && !finished->error_output.empty() && !mentions_cancel(finished->error_output);
        if (failed)
            co_return fail(not_taken);
        co_return std::nullopt;
    }
    // A file left by a picker that failed may be incomplete, so it is not used even if it looks
    // like a PNG.
    if (!finished->success())
        co_return fail(not_taken);

    auto bytes = co_await fitting_picture(folder->path());
    if (!bytes)
        co_return std::unexpected(bytes.error());
    auto stored = store(app, *bytes);
    if (!stored)
        co_return std::unexpected(stored.error());
    co_return std::move(*stored);
}

Result<std::vector<Screenshot>> list_screenshots(const ampora::shell::Application& app)
{
    auto cache = TRY(cache_dir(app));
    std::vector<Screenshot> found;
    for (auto& entry : TRY(cache.names())) {
        if (entry.kind != library::files::EntryKind::File || !entry.name.ends_with(".png"))
            continue;
        // Takes off the four characters of ".png". The parser also accepts ids in capitals, which
        // the comparison below then refuses, since file_name writes small letters.
        auto id = Uuid::parse(std::string_view(entry.name).substr(0, entry.name.size() - 4));
        // Only the names this cache writes itself, so every listed screenshot can be opened by id.
        if (!id || file_name(*id) != entry.name)
            continue;
        // A file that can't be opened, for instance because it was deleted since the names were
        // read, is left out. A status that metadata refuses fails the whole listing instead. The
        // content isn't read, so a broken picture is still listed.
        auto file = cache.file(entry.name);
        if (!file)
            continue;
        found.push_back(TRY(metadata(*id, file->status())));
    }
    // Newest first; screenshots of the same millisecond may come in either order.
    std::sort(found.begin(), found.end(),
        [](const Screenshot& a, const Screenshot& b) { return a.created_at > b.created_at; });
    return found;
}

asio::awaitable<Result<std::string>> screenshot_preview(const ampora::shell::Application& app, Uuid id)
{
    auto cache = cache_dir(app);
    if (!cache)
        co_return std::unexpected(cache.error());
    auto bytes = png(*cache, id);
    if (!bytes)
        co_return std::unexpected(bytes.error());
    auto folder = ampora::fs::PrivateTempFolder::create();
    if (!folder)
        co_return std::unexpected(folder.error());
    fs::path original = folder->path() / "original.png";
    fs::path thumbnail = folder->path() / "thumbnail.png";
    // Resizing works from path to path, so the checked bytes are written to a private folder
    // instead of pointing the resizer at the cache. Errors are passed on with co_return, as a
    // coroutine can't use a plain return.
    if (auto written = ampora::fs::write_new_file(original, *bytes); !written)
        co_return std::unexpected(written.error());
    auto resized = co_await resize(original, thumbnail, thumbnail_side);
    if (!resized)
        co_return std::unexpected(resized.error());
    auto small = ampora::fs::read_small_file(thumbnail, largest_screenshot);
    if (!small)
        co_return std::unexpected(small.error());
    co_return "data:image/png;base64," + ampora::text::encode_base64(*small);
}

Result<void> delete_screenshot(const ampora::shell::Application& app, const Uuid& id)
{
    auto cache = TRY(cache_dir(app));
    // Deleting a screenshot that is already gone succeeds, so a repeated request is harmless.
    if (TRY(cache.exists(file_name(id))))
        TRY(cache.remove(file_name(id)));
    return {};
}

}
