// Tests of reading an index as its file comes, split anywhere, against reading its whole text.
#include "library/store/index_in_pieces.h"

#include "library/store/project.h"
#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <regex>

namespace quillon_lib::library::store {
namespace {

// Each entry its own batch, and every entry in one.
constexpr size_t batch_sizes[] = { 0, index_batch_bytes };

// Feeds the text as two pieces and finishes the read. A split at 0 or at the text's end makes one
// piece empty, which feed passes over without a change of state. Finishing consumes the reader, so
// each call starts a new one.
std::optional<Index> in_pieces(std::string_view text, size_t split, size_t batch_bytes)
{
    IndexInPieces pieces(batch_bytes);
    pieces.feed(text.substr(0, split));
    pieces.feed(text.substr(split));
    return std::move(pieces).finish();
}

// The third text holds what could mislead a split by brackets and commas: an "entries" inside
// another member, which sits at depth 2 and so stays in the head; spaces and a line break around
// the colon; commas, braces and escaped quotes inside strings; and a path ending in an escaped
// backslash, whose next quote does close the string.
const char* const indexes[] = {
    R"({"version":1,"id":"p","color":"blue","entries":{}})",
    R"({"version":1,"id":"p","color":"blue","entries":{ }, "capture_removals": []})",
    R"( {
  "color": "green", "unknown": {"entries": {"x": 1}, "deep": [1, {"x": null}]}, "version": 1,
  "entries" :
  {
    "disk-item-b": {"path": "Sources/b, {c}.pdf", "identity": "1:2:3", "meta": {"z": [{"b": 1, "a": 2.0}], "a": null}},
    "disk-item-\u00e9": {"identity": "1:3:4", "path": "Deliverables/\"a\", }.md", "edit": {"favourite": true}, "x": 5},
    "disk-item-\"},": {"path": "Sources/c\\", "identity": "1:2:5", "meta": {"z": [{"b": 1, "a": 2.0}], "a": null}},
    "disk-item-d": {"p\u0061th": "Sources/d.pdf", "identit\u0079": "1:2:6", "m\u00e9ta": 1, "\u006deta": {"k": "\\\""}},
    "disk-item-e": {"path": "Sources/e.pdf", "identity": "1:2:7", "seen": {"modified": 17, "size": 240988}},
    "disk-item-f": {"path": "Sources/Ünïcode ☀ f.pdf", "identity": "1:2:8", "meta": {"title": "Préface \u2603"}}
  },
  "id": "disk-project-1",
  "capture_removals": []
} )",
};

TEST(IndexInPieces, ReadsWhatTheWholeTextReadsWhereverItIsSplit)
{
    for (const char* text : indexes) {
        SCOPED_TRACE(text);
        const Index whole = parse_index(text).value();
        const std::string view(text);
        // At 0 every comma between entries ends a batch. At 1048576 bytes these texts are too
        // short to fill one, so only the brace that closes the entries has them read.
        for (size_t batch_bytes : batch_sizes) {
            // Both ends are included, and the splits between fall inside keys, escapes and the
            // bytes of a single non-ASCII character.
            for (size_t split = 0; split <= view.size(); ++split) {
                auto read = in_pieces(view, split, batch_bytes);
                ASSERT_TRUE(read.has_value()) << "split at " << split;
                ASSERT_EQ(index_text(*read), index_text(whole)) << "split at " << split;
                // Compares the records too, not only the text they are written as.
                ASSERT_EQ(read->entries, whole.entries) << "split at " << split;
            }
        }
    }
}

TEST(IndexInPieces, AByteAtATimeReadsTheSame)
{
    // The text with the misleading strings, so that a backslash and the character it escapes
    // arrive in separate calls, and the reader must remember between them where it stands.
    const std::string_view text = indexes[2];
    IndexInPieces pieces(0);
    for (char c : text)
        pieces.feed(std::string_view(&c, 1));
    auto read = std::move(pieces).finish();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(index_text(*read), index_text(parse_index(text).value()));
}

// Whatever the whole read refuses, or reads only as one document, is left to it.
TEST(IndexInPieces, LeavesToTheWholeReadWhatItDoesNotAccept)
{
    // Some of these are caught only by what is kept between batches. With batches of 0, a trailing
    // comma leaves an empty last batch, which is refused because a comma came before it; in the
    // text with b, a, b, the second b is refused because the ids of earlier batches are
    // remembered. A stray "]" takes the depth from 2 to 1 and is refused at once.
    const char* const texts[] = {
        "",
        "{",
        "[]",
        R"({"version":1,"id":"p","color":"blue"})",
        R"({"version":1,"id":"p","color":"blue","entries":{"a":{"path":"a","identity":"1"},}})",
        R"({"version":1,"id":"p","color":"blue","entries":{,"a":{"path":"a","identity":"1"}}})",
        R"({"version":1,"id":"p","color":"blue","entries":{"a":{"path":"a","identity":"1"},,"b":{"path":"b","identity":"2"}}})",
        R"({"version":1,"id":"p","color":"blue","entries":{"a":{"path":"a","identity":"1"},"a":{"path":"b","identity":"2"}}})",
        R"({"version":1,"id":"p","color":"blue","entries":{"b":{"path":"a","identity":"1"},"a":{"path":"b","identity":"2"},"b":{"path":"c","identity":"3"}}})",
        R"({"version":1,"id":"p","color":"blue","entries":{"a":{"path":"a","identity":"1"}],"x":1})",
        R"({"version":1,"id":"p","color":"blue","entries":{"a":{"path":"a","identity":"1"}}}})",
        R"({"version":1,"id":"p","color":"blue","entries":{"a":{"path":"a","identity":"1"}}} x)",
        R"({"version":1,"id":"p","color":"blue","entries":{"a":{"path":"a\","identity":"1"}}})",
        R"({"version":1,"id":"p","color":"blue","entries":{"a":{"path":"a","identity":"1"}},"entries":{}})",
        R"({"version":1,"id":"p","color":"blue","entries":{},"entries":{"a":{"path":"a","identity":"1"}}})",
        R"({"version":1,"id":"p","color":"blue","entries":{"a":{"path":"a","identity":"1"}})",
        R"({"version":1,"id":"p","color":"blue","entries":{"a":{"path":"a"}}})",
        R"({"version":"1","id":"p","color":"blue","entries":{}})",
        R"({"version":1,"id":"p","color":"blue","entr\u0069es":{"a":{"path":"a","identity":"1"}}})",
        R"({"version":1,"id":"p","color":"blue","entries":[]})",
        R"({"version":1,"id":"p","color":"blue","entries":{"a":{"path":"a","identity":"1"}}})"
        "\x01",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const std::string view(text);
        // Splits the texts in two: those the whole read refuses must be refused at every split,
        // while those it accepts may still be declined.
        const bool whole_reads_it = parse_index(view).has_value();
        for (size_t batch_bytes : batch_sizes) {
            for (size_t split = 0; split <= view.size(); ++split) {
                auto read = in_pieces(view, split, batch_bytes);
                if (!whole_reads_it) {
                    ASSERT_FALSE(read.has_value()) << "split at " << split;
                } else if (read) {
                    ASSERT_EQ(index_text(*read), index_text(parse_index(view).value())) << "split at " << split;
                }
            }
        }
    }
}

// A project whose index is read after its open, in pieces, against the same project opened with its
// index read whole: the same index, the same sentence for damage, the same copy set aside.
struct Opened {
    // Empty when the index was read; otherwise the message of the open or read that failed, and
    // the two fields below stay empty.
    std::string error;
    std::string index;
    std::string notice;
};

// How the index comes to be read: by the open, whole; after an open that deferred it; or by the
// open after one whose index a listing left unread.
enum class Read { ByTheOpen, AfterTheOpen, AfterADeferral };

// Makes a project, puts the text in place as its index, reads it in the given way and returns what
// came of it. Each call has its own folder, so whatever one read does to a damaged index cannot
// reach the next.
Opened opened(const std::string& text, Read how)
{
    testing::LibraryFolder folder;
    const auto alpha = folder.add_project("Alpha");
    auto root = files::Dir::root(folder.root(), files::Create::No).value();
    // Opened once before the text is written, so that the text is what the later opens find,
    // whatever this one leaves there.
    if (!Project::open(*root, "Alpha").value())
        throw std::runtime_error("Alpha did not open");
    testing::write_file(alpha / ".pellam/nightly/index.json", text);
    Opened result;
    // One cache serves both opens, so the second can meet whatever the deferred one left in it.
    IndexCache cache;
    if (how == Read::AfterADeferral) {
        auto deferred = Project::open(*root, "Alpha", &cache, IndexUse::Defer);
        if (!deferred) {
            result.error = deferred.error().message;
            return result;
        }
        // Without this check an open that read the index anyway would pass unnoticed, and the case
        // would no longer test a deferral.
        if (!*deferred || !(*deferred)->index_deferred())
            throw std::runtime_error("Alpha's index was not deferred");
        // The index is handed back unread, and the first project is gone at the end of this block,
        // before the second open.
        std::move(**deferred).return_index();
    }
    // Only AfterTheOpen defers here; after a deferral, this open is the one that takes the index.
    auto project = Project::open(*root, "Alpha", &cache, how == Read::AfterTheOpen ? IndexUse::Defer : IndexUse::Take);
    // A failed open and a failed later read end in the same result, so their messages can be
    // compared. The test of it below also keeps a project that did not open from being used.
    Result<void> read = project ? Result<void>() : ampora::fail(project.error().message);
    if (read && how == Read::AfterTheOpen)
        read = (*project)->read_deferred_index(Project::IndexText::InPieces);
    if (!read) {
        result.error = read.error().message;
        return result;
    }
    // An index made anew for damage has an id of its own.
    result.index = std::regex_replace(
        index_text((*project)->index()), std::regex(R"("id": "disk-project-[-0-9a-f]{36}")"), R"("id": "<new>")");
    if (const auto& notice = (*project)->index_notice()) {
        // The copy set aside is named by the time it was, which the two opens need not share.
        result.notice = *notice;
        // Replaces the name wherever it occurs, searching again from the start until none is left.
        for (size_t at; (at = result.notice.find(*(*project)->kept_index())) != std::string::npos;)
            result.notice.replace(at, (*project)->kept_index()->size(), "<kept>");
    }
    return result;
}

TEST(IndexInPieces, AProjectReadsItsIndexAfterItsOpenAsItsOpenWould)
{
    const std::string whole = R"({
  "version": 1,
  "id": "disk-project-1",
  "color": "green",
  "entries": {
    "disk-item-a": {"path": "Sources/a.md", "identity": "1:2:3", "meta": {"title": "A, \"b\""}, "edit": {}},
    "disk-item-b": {"path": "Sources/b.md", "identity": "1:2:4", "meta": {"title": "B"}, "edit": {}}
  }
})";
    // Besides the whole index these are one cut off halfway, zero bytes of the same length, an
    // empty file, an id given twice and another version number.
    const std::string texts[] = {
        whole,
        whole.substr(0, whole.size() / 2),
        whole.substr(0, whole.find("\"b\"")),
        std::string(whole.size(), '\0'),
        "",
        R"({"version": 1, "id": "disk-project-1", "color": "green", "entries": {"disk-item-a": {"path": "a", "identity": "1"}, "disk-item-a": {"path": "b", "identity": "2"}}})",
        R"({"version": 2, "id": "disk-project-1", "color": "green", "entries": {}})",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        // The open that reads the index whole sets the expected outcome, so no message or notice
        // is spelled out here.
        const Opened expected = opened(text, Read::ByTheOpen);
        for (Read how : { Read::AfterTheOpen, Read::AfterADeferral }) {
            const Opened read = opened(text, how);
            // Compared for damaged and sound texts alike: a field left empty on one side must be
            // empty on the other.
            EXPECT_EQ(read.error, expected.error);
            EXPECT_EQ(read.index, expected.index);
            EXPECT_EQ(read.notice, expected.notice);
        }
    }
}

}
}
