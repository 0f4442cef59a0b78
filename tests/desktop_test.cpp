// End to end: page text recognition, the screenshot cache and workbook copies of the real program
// over its loopback transport.
#include "support/running_program.h"

#include "platform/image/png_header.h"
#include "platform/text/base64.h"
#include "platform/uuid/uuid.h"
#include "tests/fakes/rendered_page.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using ampora::testing::RunningProgram;
using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;

class DesktopCommands : public ::testing::Test {
protected:
    DesktopCommands()
    {
        fs::create_directories(m_temp.path() / "bin");
        fs::create_symlink(fs::path(AMPORA_FAKES_DIR) / "screen_picker", m_temp.path() / "bin" / "picker-write");
        // The bin folder comes first in PATH, so a test can put a stand-in link launcher there.
        const char* path = std::getenv("PATH");
        m_program.emplace(std::map<std::string, std::string> {
            { "AMPORA_CAPTURE_PROGRAM", (m_temp.path() / "bin" / "picker-write").string() },
            { "PATH", (m_temp.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin") } });
    }

    fs::path cache() const { return m_program->home() / "cache" / "com.tarnell.ampora" / "screenshots"; }

    Value ok(const ampora::testing::HttpReply& reply)
    {
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.status == 200 ? reply.json() : Value();
    }

    TempFolder m_temp;
    std::optional<RunningProgram> m_program;
};

}

TEST_F(DesktopCommands, RecognizePdfPageAnswersTheWordsOfARenderedPageWithTheirBoxes)
{
    auto page = ampora::fakes::render_page(
        { { "+60+120", "Norwegian gas storage rose" }, { "+60+300", "Day-ahead prices fell sharply" } });
    Value lines = ok(m_program->invoke_bytes("recognize_pdf_page", page));
    ASSERT_EQ(lines.size(), 2u) << lines.dump();
    EXPECT_EQ(lines[0]["text"], "Norwegian gas storage rose");
    EXPECT_EQ(lines[1]["text"], "Day-ahead prices fell sharply");
    for (auto& line : lines) {
        ASSERT_EQ(line["box"].size(), 4u);
        EXPECT_TRUE(line["box"][0].is_number_float());
        EXPECT_GT(line["box"][2].get<double>(), 0.3);
    }
    EXPECT_LT(lines[0]["box"][1].get<double>(), lines[1]["box"][1].get<double>());

    auto json_body = m_program->invoke("recognize_pdf_page");
    EXPECT_EQ(json_body.status, 400);
    EXPECT_EQ(json_body.body, "Missing OCR page image");
    auto not_png = m_program->invoke_bytes("recognize_pdf_page", "GIF89a and some more bytes to pass the size");
    EXPECT_EQ(not_png.body, "The OCR page image must be a PNG");
}

TEST_F(DesktopCommands, ScreenshotsAreCapturedListedAndPreviewedFromTheCache)
{
    // A screenshot put into the cache from outside is listed too, by its creation time.
    auto older = ampora::Uuid::v4().to_string();
    write_file(cache() / (older + ".png"), ampora::fakes::render_page({}, "640x400"));
    write_file(cache() / "stray.txt", "not a screenshot");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    Value taken = ok(m_program->invoke("capture_screenshot"));
    ASSERT_TRUE(taken.is_object()) << taken.dump();
    std::string id = taken["id"];
    EXPECT_TRUE(fs::is_regular_file(cache() / (id + ".png")));

    Value listed = ok(m_program->invoke("list_screenshots"));
    ASSERT_EQ(listed.size(), 2u) << listed.dump();
    // Newest first.
    EXPECT_EQ(listed[0], taken);
    EXPECT_EQ(listed[1]["id"], older);

    Value preview = ok(m_program->invoke("screenshot_preview", { { "id", older } }));
    std::string text = preview.get<std::string>();
    ASSERT_TRUE(text.starts_with("data:image/png;base64,"));
    auto thumbnail = ampora::text::decode_base64(text.substr(22));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(ampora::image::png_header_size(*thumbnail)->width, 256u);

    EXPECT_EQ(ok(m_program->invoke("delete_screenshot", { { "id", id } })), Value(nullptr));
    EXPECT_EQ(ok(m_program->invoke("list_screenshots")).size(), 1u);
    auto gone = m_program->invoke("screenshot_preview", { { "id", id } });
    EXPECT_EQ(gone.body, "A screenshot is no longer in the cache. Remove it from the draft or capture it again.");
    auto bad_id = m_program->invoke("screenshot_preview", { { "id", "not-a-uuid" } });
    EXPECT_EQ(bad_id.status, 400);
    EXPECT_TRUE(bad_id.body.starts_with("invalid args `id` for command `screenshot_preview`: ")) << bad_id.body;
}

TEST_F(DesktopCommands, AWorkbookCopyCannotAskWhereToSaveWithoutAWindow)
{
    auto not_zip
        = m_program->invoke_bytes("save_excel_copy", "not a workbook", { { "x-workbook-name", "Q3%20prices.xlsx" } });
    EXPECT_EQ(not_zip.body, "The exported workbook is invalid");
    auto headless = m_program->invoke_bytes(
        "save_excel_copy", std::string("PK\x03\x04", 4) + "rest", { { "x-workbook-name", "Q3.xlsx" } });
    EXPECT_EQ(headless.status, 400);
    EXPECT_EQ(headless.body, "The save dialog cannot be shown because Ampora is running without windows.");
    EXPECT_EQ(m_program->invoke("save_excel_copy").body, "Missing workbook bytes");
}

TEST_F(DesktopCommands, OpenUrlHandsOnlyWebMailAndTelephoneLinksOfTheMainWindowToTheOpener)
{
    fs::path record = m_temp.path() / "opened";
    write_file(m_temp.path() / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
    fs::permissions(m_temp.path() / "bin" / "xdg-open", fs::perms(0755));

    for (const char* url : { "https://example.org/a?b=1", "mailto:desk@example.org", "tel:+4930123" })
        EXPECT_EQ(ok(m_program->invoke("open_url", { { "url", url } })), Value(nullptr)) << url;

    struct Refused {
        std::string url;
        std::string window;
        std::string sentence;
    };
    const std::string scope = "Only web, mail and telephone links can be opened.";
    for (auto& refused : std::vector<Refused> {
             { "javascript:alert(1)", "main", scope },
             { "file:///etc/passwd", "main", scope },
             { "data:text/html,<script>1</script>", "main", scope },
             { "https:", "main", scope },
             { "https://example.org/", "reader-1f0e", "Only the main window may open links." },
             { "https://example.org/", "panel-item", "Only the main window may open links." },
         }) {
        auto reply
            = m_program->invoke("open_url", { { "url", refused.url } }, { { "X-Ampora-Window", refused.window } });
        EXPECT_EQ(reply.status, 400) << refused.url;
        EXPECT_EQ(reply.body, refused.sentence) << refused.url << " from " << refused.window;
    }
    EXPECT_EQ(read_file(record), "https://example.org/a?b=1\nmailto:desk@example.org\ntel:+4930123\n");

    write_file(m_temp.path() / "bin" / "xdg-open", "#!/bin/sh\necho 'no method available' >&2\nexit 4\n");
    EXPECT_EQ(m_program->invoke("open_url", { { "url", "https://example.org/" } }).body,
        "The system could not open this link.");
}
