// Tests of the PDF page-text cache on a real library folder.
#include "library/reader_cache/page_text_cache.h"

#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace quillon_lib::library::reader_cache {
namespace {

namespace fs = std::filesystem;
using testing::item_at;
using testing::LibraryFolder;
using testing::read_file;
using testing::write_file;

// Runs save_pdf_page and pdf_text against a real library folder holding one small PDF. The fixture
// writes the original, looks up its item id and hashes its bytes; the tests then save pages, read
// them back, or inspect and plant page files directly. The save() and text() helpers work out the
// revision anew on each call, so they describe the original as it stands on disk at that moment. A
// test that needs an outdated or invented revision has to call the two functions itself.
constexpr const char* changed = "The PDF original changed";

PdfPage page(uint32_t number, std::string text = "Load fell by 3 %")
{
    return PdfPage { number, PageMethod::Native, { PdfLine { std::move(text), { 0.1, 0.1, 0.5, 0.02 } } } };
}

class PageTextCache : public ::testing::Test {
protected:
    // The PDF has to be on disk before the snapshot is taken, because its item id is looked up
    // there. The digest is taken over the same literal that is written to the file; change one
    // without the other and every save is refused as a mismatch.
    PageTextCache()
    {
        m_project = m_folder.add_project("Alpha");
        write_file(pdf(), "%PDF-1.7 grid report");
        m_id = item_at(m_folder.snapshot(), "Sources/grid.pdf");
        m_digest = hex_hash("%PDF-1.7 grid report");
    }

    fs::path pdf() const { return m_project / "Sources/grid.pdf"; }
    // Rebuilds the cache path by hand from the hashed item id and the content digest, so tests can
    // look at the stored files and add their own without going through the cache.
    fs::path digest_folder() const
    {
        return m_project / ".pellam/nightly/pdf-page-text-v1" / hex_hash(m_id) / m_digest;
    }
    // Takes the token from the file's present status, so touching the file gives a different
    // revision even when its bytes stay the same.
    std::string revision() const
    {
        int fd = ::open(pdf().c_str(), O_RDONLY | O_CLOEXEC);
        auto status = files::status_of(fd);
        ::close(fd);
        return files::token(*status);
    }
    Result<void> save(const PdfPage& saved) { return save_pdf_page(library(), m_id, revision(), m_digest, saved); }
    // Page numbers start at 1, so the default cursor 0 asks for everything.
    Result<PdfText> text(uint32_t after = 0, size_t budget = reply_budget)
    {
        return pdf_text(library(), m_id, revision(), m_digest, after, budget);
    }
    store::Library& library() { return m_folder.library(); }

    LibraryFolder m_folder;
    fs::path m_project;
    std::string m_id;
    std::string m_digest;
};

TEST_F(PageTextCache, StoredPagesComeBackInPageOrderAndTheLastStoreWins)
{
    auto empty = text();
    ASSERT_TRUE(empty.has_value()) << empty.error().message;
    EXPECT_EQ(ampora::json::write(empty->to_json()), R"({"pages":[],"nextAfter":null})");
    // Two levels above the digest folder is pdf-page-text-v1 itself: a read on an empty cache must
    // not create even that.
    EXPECT_FALSE(fs::exists(digest_folder().parent_path().parent_path()));

    // Stored out of order, and "12.json" sorts before "3.json" as text, so the expected order 3,
    // 7, 12 can only come from comparing page numbers.
    for (uint32_t number : { 12u, 3u, 7u })
        ASSERT_TRUE(save(page(number)).has_value());
    ASSERT_TRUE(save(page(3, "Second extraction")).has_value());
    // Only the owner may read, write or enter the folder, since it holds text from the user's
    // documents.
    EXPECT_EQ((fs::status(digest_folder()).permissions() & fs::perms::all), fs::perms::owner_all);

    auto all = text();
    ASSERT_TRUE(all.has_value()) << all.error().message;
    ASSERT_EQ(all->pages.size(), 3u);
    EXPECT_EQ(all->pages[0].number, 3u);
    EXPECT_EQ(all->pages[0].lines[0].text, "Second extraction");
    EXPECT_EQ(all->pages[2].number, 12u);
    EXPECT_FALSE(all->next_after);
    // The cursor is exclusive: after page 7 only page 12 is left.
    EXPECT_EQ(text(7)->pages.size(), 1u);
    // 20'000 is last_page, still a valid cursor with nothing behind it; one more is an error
    // rather than an empty reply.
    EXPECT_TRUE(text(20'000)->pages.empty());
    EXPECT_EQ(text(20'001).error().message, "Invalid PDF cache cursor");

    std::string stored = read_file(digest_folder() / "7.json");
    // Each page file names the source and digest it belongs to ahead of the page, which lets a
    // reader recognise a file that came from elsewhere.
    EXPECT_TRUE(stored.starts_with(
        R"({"source":")" + hex_hash(m_id) + R"(","digest":")" + m_digest + R"(","page":{"number":7,)"))
        << stored;
}

TEST_F(PageTextCache, ForeignDamagedAndMisnamedPageFilesArePassedOver)
{
    ASSERT_TRUE(save(page(7)).has_value());
    std::string seven = read_file(digest_folder() / "7.json");
    // The content is a good copy of page 7, placed under a padded, signed, out-of-range or wrongly
    // suffixed name. Were "007.json" or "+7.json" read as 7, the same page would come back more
    // than once.
    for (const char* name : { "007.json", "+7.json", "0.json", "20001.json", "8.txt" })
        write_file(digest_folder() / name, seven);
    write_file(digest_folder() / "9.json", seven); // its page says 7
    write_file(digest_folder() / "10.json", "{not json");
    std::string other = seven;
    // A hash is 64 characters, so this swaps the source for another item's and leaves the JSON
    // well formed.
    other.replace(other.find(hex_hash(m_id)), 64, hex_hash("disk-item-other"));
    write_file(digest_folder() / "11.json", other);
    // The name is right for page 12, but it is a folder and not a file.
    fs::create_directory(digest_folder() / "12.json");

    auto read = text();
    // Bad entries are skipped one by one; they must not turn the whole read into an error.
    ASSERT_TRUE(read.has_value()) << read.error().message;
    ASSERT_EQ(read->pages.size(), 1u);
    EXPECT_EQ(read->pages[0].number, 7u);
}

TEST_F(PageTextCache, ARepliesEndsAtTheBudgetAndGoesOnFromNextAfter)
{
    for (uint32_t number = 1; number <= 5; ++number)
        ASSERT_TRUE(save(page(number)).has_value());
    // Pages 1 to 5 have one-digit numbers and the same text, so this one measurement holds for all
    // of them.
    size_t one = ampora::json::write(page(1).to_json()).size();

    // Two pages and their separators fit; the third does not.
    auto first = text(0, 3 * one + 1);
    ASSERT_TRUE(first.has_value()) << first.error().message;
    ASSERT_EQ(first->pages.size(), 2u);
    // next_after is the last page handed out, not the first one left out, so it can be passed
    // straight back as the exclusive cursor.
    EXPECT_EQ(first->next_after, 2u);
    auto second = text(*first->next_after, 3 * one + 1);
    ASSERT_EQ(second->pages.size(), 2u);
    EXPECT_EQ(second->pages[0].number, 3u);
    EXPECT_EQ(second->next_after, 4u);
    auto last = text(*second->next_after, 3 * one + 1);
    ASSERT_EQ(last->pages.size(), 1u);
    EXPECT_EQ(last->pages[0].number, 5u);
    EXPECT_FALSE(last->next_after);
}

TEST_F(PageTextCache, RefusesAWrongDigestAChangedOriginalAndPagesOverTheLimits)
{
    std::string upper = m_digest;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The same digest in capitals is refused for its form, before it is compared with the file's
    // content.
    EXPECT_EQ(save_pdf_page(library(), m_id, revision(), upper, page(1)).error().message, "Invalid PDF content hash");
    EXPECT_EQ(pdf_text(library(), m_id, revision(), "abc", 0).error().message, "Invalid PDF content hash");
    // This digest is well formed, so it gets past the form check and fails only against the
    // original's bytes.
    EXPECT_EQ(save_pdf_page(library(), m_id, revision(), hex_hash("other"), page(1)).error().message,
        "The PDF content hash does not match the original");
    EXPECT_EQ(save(page(0)).error().message, "Invalid PDF page text");
    EXPECT_EQ(save(page(1, "  ")).error().message, "Invalid PDF text line");
    EXPECT_EQ(save_pdf_page(library(), m_id, "1:2:3:4:5", m_digest, page(1)).error().message, changed);

    ASSERT_TRUE(save(page(1)).has_value());
    // Kept from before the touch: revision() called afterwards would return the new state and
    // nothing would look changed.
    std::string seen = revision();
    // Touched on disk after the page read it: a new modification time.
    struct timespec times[2] = { { 0, UTIME_OMIT }, { 12345, 0 } };
    // Only the modification time moves. The bytes still match m_digest, so the refusal has to come
    // from the revision.
    ASSERT_EQ(::utimensat(AT_FDCWD, pdf().c_str(), times, 0), 0);
    EXPECT_EQ(pdf_text(library(), m_id, seen, m_digest, 0).error().message, changed);
    EXPECT_EQ(save_pdf_page(library(), m_id, seen, m_digest, page(2)).error().message, changed);
    EXPECT_FALSE(fs::exists(digest_folder() / "2.json"));
}

TEST_F(PageTextCache, OnlyPdfSourcesHaveACache)
{
    write_file(m_project / "Sources/notes.md", "notes");
    std::string notes = item_at(m_folder.snapshot(), "Sources/notes.md");
    // The revision and digest passed here belong to the PDF, yet the message is about the kind of
    // source, so that is refused first.
    EXPECT_EQ(pdf_text(library(), notes, revision(), m_digest, 0).error().message, "Expected a PDF source");
}

}
}
