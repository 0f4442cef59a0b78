/*
 * Runs the screenshot commands against a temporary cache and a fake screen picker, and checks both
 * what they return and what they leave on disk. The fixture points the application's folders and
 * TMPDIR into one temporary folder, so stored pictures and leftover capture folders can be
 * counted. Most tests go through a helper that runs the capture coroutine to its end, while the
 * single-picker test spawns one capture in the background. The last test needs no files: it feeds
 * hand-made file times to the metadata code under a fixed time zone.
 */
#include "app/screenshots.h"
#include "ui/app_config.h"

#include "platform/image/png_header.h"
#include "platform/runtime/block_on.h"
#include "platform/shell/application.h"
#include "platform/text/base64.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <boost/asio/use_future.hpp>

#include <cstdlib>
#include <ctime>

using namespace quillon_lib::screenshots;
using ampora::Uuid;
using ampora::runtime::block_on;
using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;
namespace fs = std::filesystem;

namespace {

class ScreenshotsTest : public ::testing::Test {
protected:
    TempFolder temp;
    // Built without a shell, and with a post function that runs work at once on the calling
    // thread, so no event loop is needed.
    ampora::shell::Application app { *ampora::config::build_app_config(), nullptr,
        [](std::function<void()> work) { work(); } };
    // Read while the fixture is constructed, which is before SetUp replaces the variable.
    std::string saved_tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";

    void SetUp() override
    {
        // Capture folders go here, so the test sees that none is left behind.
        fs::create_directories(temp.path() / "tmp");
        ::setenv("TMPDIR", (temp.path() / "tmp").c_str(), 1);
        // The cache folder is named but not created, so the first capture also proves that the
        // code under test makes it.
        app.set_folders({ temp.path() / "data", temp.path() / "cache" });
        fs::create_directories(temp.path() / "bin");
        // The links all lead to the same fake program, so a test chooses the picker's behaviour by
        // the name it is started under.
        for (auto name : { "write", "big", "text", "cancel", "quiet", "fail", "partial", "slow" })
            fs::create_symlink(
                fs::path(AMPORA_FAKES_DIR) / "screen_picker", temp.path() / "bin" / ("picker-" + std::string(name)));
    }
    // The environment belongs to the whole process, so a TMPDIR left pointing at a deleted folder
    // would disturb later tests.
    void TearDown() override
    {
        if (saved_tmpdir.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    }

    // Fills in the path directly rather than through from_environment, so AMPORA_CAPTURE_PROGRAM
    // on the developer's machine has no effect.
    quillon_lib::screenshots::Settings picker(const std::string& name)
    {
        return quillon_lib::screenshots::Settings { temp.path() / "bin" / ("picker-" + name) };
    }
    fs::path cache() { return temp.path() / "cache" / "screenshots"; }

    // A missing folder counts as empty, so a check for zero holds whether or not the code got as
    // far as creating it; iterating over a missing folder would throw.
    size_t count(const fs::path& folder)
    {
        std::error_code error;
        return fs::exists(folder, error) ? std::distance(fs::directory_iterator(folder), fs::directory_iterator()) : 0;
    }

    Result<std::optional<Screenshot>> capture(const std::string& name)
    {
        return block_on(capture_screenshot(app, picker(name)));
    }
};

// Makes the start of a PNG, with no image data: the signature, an IHDR chunk header, both sizes
// and padding.
std::string png_of(uint32_t width, uint32_t height)
{
    // The length is given because the text contains zero bytes, at which the string would
    // otherwise end: 8 of signature, 4 of chunk length (13) and 4 of "IHDR" make 16.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t value : { width, height }) {
        // PNG stores numbers with the highest byte first, so a width of 256 becomes 00 00 01 00.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>((value >> shift) & 0xff));
    }
    return bytes + std::string(16, '\0');
}

}

TEST_F(ScreenshotsTest, ACaptureIsCachedListedPreviewedAndDeleted)
{
    auto taken = capture("write");
    ASSERT_TRUE(taken) << taken.error().message;
    ASSERT_TRUE(*taken);
    auto& shot = **taken;
    auto id = Uuid::parse(shot.id);
    ASSERT_TRUE(id);
    // The id has to be in the form to_string gives, or the listing would skip the file.
    EXPECT_EQ(shot.id, id->to_string());
    fs::path file = cache() / (shot.id + ".png");
    EXPECT_EQ(shot.bytes, fs::file_size(file));
    // Screens can show private things, so the file and its folder must be open to their owner
    // alone.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(cache()).permissions(), fs::perms(0700));
    EXPECT_TRUE(shot.name.starts_with("Screenshot ")) << shot.name;
    auto now_ms = static_cast<uint64_t>(std::time(nullptr)) * 1000;
    // Allows a minute in either direction, since the clock here has whole seconds and the file's
    // time was set a little earlier.
    EXPECT_NEAR(double(shot.created_at), double(now_ms), 60'000);
    EXPECT_EQ(count(temp.path() / "tmp"), 0u);

    auto listed = list_screenshots(app);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    // The record returned by the capture and the one read back from the cache must agree in each
    // field the page gets.
    EXPECT_EQ((*listed)[0].to_json(), shot.to_json());
    EXPECT_EQ(shot.to_json().dump().substr(0, 7), "{\"id\":\"");

    auto preview = block_on(screenshot_preview(app, *id));
    ASSERT_TRUE(preview) << preview.error().message;
    const std::string prefix = "data:image/png;base64,";
    ASSERT_TRUE(preview->starts_with(prefix));
    auto thumbnail = ampora::text::decode_base64(preview->substr(prefix.size()));
    ASSERT_TRUE(thumbnail);
    auto size = ampora::image::png_header_size(*thumbnail);
    ASSERT_TRUE(size);
    // The longer side is brought to 256 and the other follows the picture's 8:5 shape, which gives
    // 160.
    EXPECT_EQ(size->width, 256u);
    EXPECT_EQ(size->height, 160u);
    EXPECT_EQ(count(temp.path() / "tmp"), 0u);

    // The same id twice must give two pictures, so that the result stays in step with the request.
    auto pictures = attachments(app, { *id, *id });
    ASSERT_TRUE(pictures);
    EXPECT_EQ(pictures->at(1), read_file(file));

    EXPECT_TRUE(delete_screenshot(app, *id));
    // The second call finds no file and must still succeed.
    EXPECT_TRUE(delete_screenshot(app, *id));
    EXPECT_TRUE(list_screenshots(app)->empty());
    EXPECT_EQ(block_on(screenshot_preview(app, *id)).error().message,
        "A screenshot is no longer in the cache. Remove it from the draft or capture it again.");
}

TEST_F(ScreenshotsTest, CancelledFailedAndUnusableCapturesStoreNothing)
{
    const std::string not_taken = "The screenshot could not be taken; check that the screen capture program can "
                                  "reach your display and try again.";
    struct Case {
        const char* picker;
        std::string expected;
    };
    // "cancel" and "quiet" count as the user's choice and give null. "fail" and "partial" give the
    // general message, and "text" gets past the picker's checks but is stopped by the PNG
    // signature.
    const Case cases[] = {
        { "cancel", "null" },
        { "quiet", "null" },
        { "fail", not_taken },
        { "partial", not_taken },
        { "text", "The selection could not be saved as a PNG. Try capturing a smaller area." },
    };
    for (auto& c : cases) {
        auto taken = capture(c.picker);
        // Folds the three possible outcomes into one text: the error message, a stored screenshot,
        // or null for nothing taken.
        std::string result = !taken ? taken.error().message : *taken ? "a screenshot" : "null";
        EXPECT_EQ(result, c.expected) << c.picker;
        EXPECT_EQ(count(cache()), 0u) << c.picker;
        EXPECT_EQ(count(temp.path() / "tmp"), 0u) << c.picker;
    }
    // A program that can't be started at all reports the system's own error, not the general
    // message that a running picker's failure gets.
    auto missing = block_on(
        capture_screenshot(app, quillon_lib::screenshots::Settings { temp.path() / "bin" / "no-such-picker" }));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
}

TEST_F(ScreenshotsTest, AnOversizeCaptureIsResampledFromTheCaptureItself)
{
    auto taken = capture("big");
    ASSERT_TRUE(taken && *taken) << (taken ? "null" : taken.error().message);
    auto stored = read_file(cache() / ((*taken)->id + ".png"));
    EXPECT_LE(stored.size(), 5'242'880u);
    EXPECT_EQ((*taken)->bytes, stored.size());
    auto size = ampora::image::png_header_size(stored);
    ASSERT_TRUE(size);
    // 1800 wide shows that the first resizing step was enough; the 1024 step would have left a
    // narrower picture.
    EXPECT_EQ(size->width, 1800u);
    EXPECT_EQ(size->height, 750u);
    EXPECT_EQ(count(temp.path() / "tmp"), 0u);
}

TEST_F(ScreenshotsTest, OnePickerAtATime)
{
    // Spawned on the runtime's own context with a future, so this thread stays free to try a
    // second capture meanwhile.
    auto first = boost::asio::co_spawn(
        ampora::runtime::context(), capture_screenshot(app, picker("slow")), boost::asio::use_future);
    // The first picker holds the slot until it has been told to finish.
    while (!fs::exists(temp.path() / "bin" / "picker-slow.started"))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Uses a picker that would succeed by itself, so the refusal can come only from the slot held
    // by the first capture.
    auto second = capture("write");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message, "The screenshot picker is already open.");
    write_file(temp.path() / "bin" / "picker-slow.go", "");
    // Waits for the first command to finish, and with it for the slot to be given back; otherwise
    // the capture below could be refused.
    auto done = first.get();
    ASSERT_TRUE(done && *done);
    EXPECT_TRUE(capture("write"));
    // The slow capture and the last one; the refused attempt must not have stored anything.
    EXPECT_EQ(list_screenshots(app)->size(), 2u);
}

TEST_F(ScreenshotsTest, ListingSkipsStrayEntriesButKeepsABrokenScreenshot)
{
    auto id = Uuid::v4();
    fs::create_directories(cache());
    // Each stray entry fails for a reason of its own: the wrong ending, a name that is no id, an
    // ending in capitals, an id in capitals, a folder, and a symbolic link.
    write_file(cache() / "notes.txt", "x");
    write_file(cache() / "not-a-uuid.png", png_of(1, 1));
    write_file(cache() / (Uuid::v4().to_string() + ".PNG"), png_of(1, 1));
    std::string upper = Uuid::v4().to_string();
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    write_file(cache() / (upper + ".png"), png_of(1, 1));
    fs::create_directories(cache() / (Uuid::v4().to_string() + ".png"));
    fs::create_symlink(cache() / "notes.txt", cache() / (Uuid::v4().to_string() + ".png"));
    // A proper name with the wrong content: the listing goes by name and status, so the fault
    // appears only when the picture is opened.
    write_file(cache() / (id.to_string() + ".png"), "GIF89a, not a PNG");

    auto listed = list_screenshots(app);
    ASSERT_TRUE(listed) << listed.error().message;
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].id, id.to_string());
    EXPECT_EQ(block_on(screenshot_preview(app, id)).error().message, "The cached screenshot is not a PNG.");
    EXPECT_EQ(attachments(app, { id }).error().message, "The cached screenshot is not a PNG.");
}

TEST_F(ScreenshotsTest, AttachmentsLimits)
{
    // With a cache that can't be opened, the results show which checks come first: no ids and too
    // many ids are both settled before the cache is touched, while a single id reaches it.
    app.set_folders({ "/nonexistent/data", "/nonexistent/cache" });
    auto none = attachments(app, {});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    // Five copies of one id, as the limit counts entries and not different screenshots.
    std::vector<Uuid> five(5, Uuid::v4());
    EXPECT_EQ(attachments(app, five).error().message, "Attach up to 4 screenshots per message.");
    EXPECT_EQ(attachments(app, { Uuid::v4() }).error().message, "Screenshot cache unavailable.");
    EXPECT_EQ(list_screenshots(app).error().message, "Screenshot cache unavailable.");
}

TEST(ScreenshotMetadata, NameAndTimeComeFromTheBirthTimeElseTheModificationTime)
{
    // Saved because the test fixes the time zone for the whole process and has to put it back at
    // the end.
    std::string saved = std::getenv("TZ") ? std::getenv("TZ") : "";
    ::setenv("TZ", "Europe/Oslo", 1);
    ::tzset();
    auto id = Uuid::v4();
    quillon_lib::library::files::Status status;
    status.size = 1234;
    status.born = quillon_lib::library::files::Timestamp { 1772546709, 987'654'321 };
    // Set well apart from the birth time, so using the wrong one would change both the name and
    // the number.
    status.modified = { 1800000000, 0 };
    auto shot = metadata(id, status);
    ASSERT_TRUE(shot);
    // 14:05:09 UTC is 15:05:09 in Oslo in March.
    EXPECT_EQ(shot->name, "Screenshot 2026-03-03 at 15.05.09.png");
    // The nanoseconds are cut to 987 ms, not rounded to 988.
    EXPECT_EQ(shot->created_at, 1772546709987u);
    EXPECT_EQ(shot->bytes, 1234u);
    EXPECT_EQ(shot->to_json().dump(),
        "{\"id\":\"" + id.to_string()
            + "\",\"name\":\"Screenshot 2026-03-03 at 15.05.09.png\",\"createdAt\":1772546709987,\"bytes\":1234}");

    // Without a birth time the modification time is used: 1772546710 s and 5,000,000 ns give
    // 1772546710005.
    status.born.reset();
    status.modified = { 1772546710, 5'000'000 };
    EXPECT_EQ(metadata(id, status)->created_at, 1772546710005u);
    status.modified = { -5, 0 };
    EXPECT_FALSE(metadata(id, status));
    if (saved.empty())
        ::unsetenv("TZ");
    else
        ::setenv("TZ", saved.c_str(), 1);
    ::tzset();
}
