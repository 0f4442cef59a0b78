// Tests of the original, local original and PDF source readers.
#include "library/store/library.h"

#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using testing::item_at;
using testing::LibraryFolder;
using testing::write_file;

TEST(LibraryOriginals, JsonTextWritesEveryByteAsItsNumber)
{
    std::string every_byte;
    ampora::json::Value expected = ampora::json::Value::array();
    for (unsigned value = 0; value < 256; ++value) {
        every_byte += static_cast<char>(value);
        expected.push_back(value);
    }
    const std::pair<Original, std::string> cases[] = {
        { { "empty.bin", "application/octet-stream", "" },
            R"({"name":"empty.bin","type":"application/octet-stream","bytes":[]})" },
        { { "say \"hi\".txt", "text/plain", std::string("\0", 1) },
            R"({"name":"say \"hi\".txt","type":"text/plain","bytes":[0]})" },
        { { "all.bin", "application/octet-stream", every_byte },
            R"({"name":"all.bin","type":"application/octet-stream","bytes":)" + ampora::json::write(expected) + "}" },
    };
    for (auto& [original, text] : cases)
        EXPECT_EQ(original.json_text(), text);
}

TEST(LibraryOriginals, MediaTypeFollowsTheStoredMimeThenTheExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Sources/photo.JPG", "image/jpeg" },
        { "Sources/a.mdx", "text/markdown" },
        { "Sources/a.tsv", "text/tab-separated-values" },
        { "Sources/a.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
        { "Sources/archive.zip", "application/octet-stream" },
        { "Sources/noext", "application/octet-stream" },
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(media_type(path, Value()), type) << path;
    EXPECT_EQ(media_type("Sources/a.pdf", Value { { "mime", "text/plain" } }), "text/plain");
    EXPECT_EQ(media_type("Sources/a.pdf", Value { { "mime", 3 } }), "application/pdf");
}

TEST(LibraryOriginals, OriginalReadsTheFileThereNowAsByteValues)
{
    LibraryFolder folder;
    auto alpha = folder.add_project("Alpha");
    write_file(alpha / "Sources/data.csv", std::string("a,\xff\n", 4));
    std::string id = item_at(folder.snapshot(), "Sources/data.csv");

    auto original = folder.library().original(id);
    ASSERT_TRUE(original.has_value()) << original.error().message;
    EXPECT_EQ(original->json_text(), R"({"name":"data.csv","type":"text/csv","bytes":[97,44,255,10]})");

    // Replaced by another file under the same name: served as it is now, while the verified
    // reader refuses it.
    fs::remove(alpha / "Sources/data.csv");
    write_file(alpha / "Sources/data.csv", "new");
    EXPECT_EQ(folder.library().original(id)->bytes, "new");
    EXPECT_EQ(folder.library().local_original(id).error().message,
        "The original changed. Refresh the library and try again.");
    EXPECT_EQ(folder.library().original("disk-item-nothing").error().message, "File no longer belongs to this library");
}

TEST(LibraryOriginals, LocalOriginalAnswersTheAbsolutePathAndOpenFile)
{
    LibraryFolder folder;
    auto alpha = folder.add_project("Alpha");
    write_file(alpha / "Sources/sub/notes.txt", "text");
    std::string id = item_at(folder.snapshot(), "Sources/sub/notes.txt");
    auto local = folder.library().local_original(id);
    ASSERT_TRUE(local.has_value()) << local.error().message;
    EXPECT_EQ(local->path, folder.root() / "Alpha/Sources/sub/notes.txt");
    EXPECT_EQ(local->file.status().size, 4u);

    fs::remove_all(alpha / "Sources/sub");
    EXPECT_EQ(folder.library().local_original(id).error().message, "The parent folder no longer exists.");
}

TEST(LibraryOriginals, PdfSourceChecksKindAndFollowsAReplacedFile)
{
    LibraryFolder folder;
    auto alpha = folder.add_project("Alpha");
    write_file(alpha / "Sources/paper.pdf", "%PDF-1");
    write_file(alpha / "Sources/notes.md", "notes");
    write_file(alpha / "Deliverables/report.pdf", "%PDF-2");
    auto snapshot = folder.snapshot();
    std::string paper = item_at(snapshot, "Sources/paper.pdf");

    auto source = folder.library().pdf_source(paper);
    ASSERT_TRUE(source.has_value()) << source.error().message;
    EXPECT_EQ(source->name, "paper.pdf");
    EXPECT_EQ(folder.library().pdf_project(), "Alpha");
    for (const char* path : { "Sources/notes.md", "Deliverables/report.pdf" })
        EXPECT_EQ(folder.library().pdf_source(item_at(snapshot, path)).error().message, "Expected a PDF source")
            << path;

    fs::remove(alpha / "Sources/paper.pdf");
    write_file(alpha / "Sources/paper.pdf", "%PDF-new");
    auto replaced = folder.library().pdf_source(paper);
    ASSERT_TRUE(replaced.has_value()) << replaced.error().message;
    EXPECT_EQ(replaced->file.status().size, 8u);
}

}
}
