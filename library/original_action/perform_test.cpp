// Tests of the checks made before an original is opened or revealed.
#include "library/original_action/perform.h"

#include "library/original_action/desktop_launcher.h"
#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::original_action {
namespace {

namespace fs = std::filesystem;
using testing::item_at;
using testing::LibraryFolder;
using testing::write_file;

// Checks verify() and file_uri(), the former on files placed in a test library. The verify tests
// look an item up by its id to get an original that is held open, then ask whether its path may be
// handed over, in two of them after changing what the path names. The two sentences here must
// match the messages in the code word for word.
constexpr const char* refused = "Use Show in folder for this file type.";
constexpr const char* changed = "The original changed. Refresh the library and try again.";

LocalOriginal looked_up(LibraryFolder& folder, const std::string& id)
{
    auto original = folder.library().local_original(id);
    if (!original)
        throw std::runtime_error(original.error().message);
    return std::move(*original);
}

TEST(OpenOriginal, OnlyDocumentsOpenWhileEverythingCanBeRevealed)
{
    struct Case {
        const char* name;
        std::string content;
        fs::perms mode;
        // The expected answer for Open alone; Reveal must succeed in each case.
        bool opens;
    };
    const auto plain = fs::perms(0644);
    // The first four rows open, with an upper-case extension among them. Then come extensions that
    // are absent, empty or not a document's, a document name with an execute bit, and document
    // names whose first bytes mark a script or a program: data.csv is refused because it begins
    // with "#!". The ELF literal is split because the E would otherwise be read as one more hex
    // digit after \x7f.
    const Case cases[] = {
        { "notes.txt", "plain text", plain, true },
        { "Report.PDF", "%PDF-1.7", plain, true },
        { "readme.md", "#", plain, true },
        { "deck.pptx", "PK", plain, true },
        { "run.sh", "echo hi", plain, false },
        { "tool", "data", plain, false },
        { "archive.zip", "PK", plain, false },
        { "notes.", "no extension", plain, false },
        { "notes.txt", "plain text", fs::perms(0744), false },
        { "data.csv", "#!/bin/sh\n", plain, false },
        { "table.csv",
            std::string("\x7f"
                        "ELF\x02",
                5),
            plain, false },
        { "report.pdf", "MZ\x90", plain, false },
        { "image.png", std::string("\xca\xfe\xba\xbe", 4), plain, false },
        { "image.jpg", std::string("\xcf\xfa\xed\xfe", 4), plain, false },
    };
    for (const auto& c : cases) {
        LibraryFolder folder;
        auto alpha = folder.add_project("Alpha");
        write_file(alpha / "Sources" / c.name, c.content);
        fs::permissions(alpha / "Sources" / c.name, c.mode);
        std::string id = item_at(folder.snapshot(), std::string("Sources/") + c.name);
        ASSERT_FALSE(id.empty()) << c.name;
        LocalOriginal original = looked_up(folder, id);
        auto open = verify(original, OriginalAction::Open);
        // A refusal turns into an empty path and an unwanted success into the word "opened", so
        // either mismatch fails the comparison without reading a value or error that is not there.
        if (c.opens)
            EXPECT_EQ(open.value_or(""), folder.root() / "Alpha/Sources" / c.name) << c.name;
        else
            EXPECT_EQ(open ? "opened" : open.error().message, refused) << c.name;
        auto reveal = verify(original, OriginalAction::Reveal);
        EXPECT_TRUE(reveal.has_value()) << c.name << ": " << reveal.error().message;
    }
}

TEST(OpenOriginal, AFileReplacedAfterTheLookupIsRefusedForBothActions)
{
    LibraryFolder folder;
    auto alpha = folder.add_project("Alpha");
    write_file(alpha / "Sources/notes.txt", "first");
    std::string id = item_at(folder.snapshot(), "Sources/notes.txt");
    LocalOriginal original = looked_up(folder, id);

    // Renamed over by another file between the lookup and the launch.
    write_file(alpha / "Sources/other.txt", "second");
    // The path now names another inode, while the looked-up original still holds the first file
    // open.
    fs::rename(alpha / "Sources/other.txt", alpha / "Sources/notes.txt");
    // The file held open is still a plain text document, so the type checks pass and the
    // comparison of identities is what refuses it.
    EXPECT_EQ(verify(original, OriginalAction::Open).error().message, changed);
    EXPECT_EQ(verify(original, OriginalAction::Reveal).error().message, changed);

    // The byte reader serves the file there now; the verified lookup refuses it.
    auto linked = folder.library().original(id);
    ASSERT_TRUE(linked.has_value());
    EXPECT_EQ(linked->bytes, "second");
    EXPECT_EQ(folder.library().local_original(id).error().message, changed);
}

TEST(OpenOriginal, ALinkPutInPlaceOfTheFileIsRefused)
{
    LibraryFolder folder;
    auto alpha = folder.add_project("Alpha");
    write_file(alpha / "Sources/notes.txt", "first");
    std::string id = item_at(folder.snapshot(), "Sources/notes.txt");
    LocalOriginal original = looked_up(folder, id);

    // The file is only moved, so following the link would lead to the very same inode. The refusal
    // rests on verify() opening the path with O_NOFOLLOW and finding a link instead of a regular
    // file.
    fs::rename(alpha / "Sources/notes.txt", alpha / "Sources/moved.txt");
    fs::create_symlink(alpha / "Sources/moved.txt", alpha / "Sources/notes.txt");
    EXPECT_EQ(verify(original, OriginalAction::Reveal).error().message, changed);
}

TEST(OpenOriginal, FileUriEncodesEveryByteOutsideTheUnreservedSet)
{
    // The spaces become %20, the quotes %27 and the hash sign %23, while slashes and dots stay as
    // they are.
    EXPECT_EQ(file_uri("/home/ana/Library/Gas storage/Sources/Q1 'report' #2.pdf"),
        "file:///home/ana/Library/Gas%20storage/Sources/Q1%20%27report%27%20%232.pdf");
    // The accented letter is two bytes in UTF-8, C3 and A9, and each is encoded by itself.
    EXPECT_EQ(file_uri("/tmp/\xc3\xa9t\xc3\xa9.txt"), "file:///tmp/%C3%A9t%C3%A9.txt");
}

}
}
