// The snapshot written straight as text against the same snapshot written through a value tree.
#include "library/store/library.h"

#include "platform/json/append.h"
#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using testing::item_at;
using testing::LibraryFolder;
using testing::write_file;

// The value tree's text, every character above ASCII escaped as the snapshot's text has it.
std::string tree_text(const Snapshot& snapshot)
{
    // The const to_json works on a copy, so the caller's snapshot is still whole when its
    // json_text is compared.
    std::string text;
    ampora::json::append_value(text, snapshot.to_json(), ampora::json::NonAscii::Escaped);
    return text;
}

// Sets stored properties of items the way earlier edits would have, by rewriting a project's index.
void store_properties(const fs::path& project, const std::map<std::string, std::pair<Value, Value>>& properties)
{
    fs::path index_path = project / ".pellam/nightly/index.json";
    std::ifstream in(index_path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Value index = *ampora::json::read(text);
    for (const auto& [id, meta_and_edit] : properties) {
        // Replaces the whole meta and edit objects, so properties the entry held before are gone
        // unless the caller lists them again.
        index["entries"][id]["meta"] = meta_and_edit.first;
        index["entries"][id]["edit"] = meta_and_edit.second;
    }
    fs::remove(index_path);
    write_file(index_path, ampora::json::write_sorted_pretty(index));
}

// Lists the folder once to learn the item ids, stores properties under those ids in the index,
// then lists again and compares both writers. The files cover sources, sessions and deliverables,
// so each branch of the item writers has input.
TEST(SnapshotText, IsByteForByteTheValueTreeText)
{
    LibraryFolder folder;
    fs::path alpha = folder.add_project("Alpha");
    // The dash and quotes put non-ASCII and escaped characters into a project name as well as into
    // file contents.
    fs::path zeta = folder.add_project("Zeta \xE2\x80\x93 Strom \"neu\"");
    write_file(alpha / "Sources/notes.md", "line\n\ttab \"quoted\" back\\slash \x01\x1f\x7f \xE2\x82\xAC");
    write_file(alpha / "Sources/table.csv", "day,value\r\n2025-01-01,3.5\r\n");
    // The byte 0xFF never occurs in UTF-8, so this content is not valid text; the overlong pair C0
    // AF in bad.md below is invalid too.
    write_file(alpha / "Sources/broken.log", "ok\xFFok");
    write_file(alpha / "Sources/report.pdf", "%PDF-1.7");
    write_file(alpha / "Sources/deep/er/inner.txt", "inner");
    write_file(alpha / "Sessions/chat.json", R"({"provider":"codex","messages":[]})");
    write_file(alpha / "Sessions/bad.json", "{");
    write_file(alpha / "Deliverables/note.md", "# Note \xC3\xBC");
    write_file(alpha / "Deliverables/bad.md", "bad \xC0\xAF");
    write_file(alpha / "Deliverables/chart.d3.js", "export default () => {};");
    write_file(alpha / "Deliverables/page.html", "<p>");
    write_file(alpha / "Deliverables/x.bin", "\x00\x01");
    write_file(zeta / "Sources/tool.sh", "#!/bin/sh");
    fs::permissions(zeta / "Sources/tool.sh", fs::perms::owner_exec, fs::perm_options::add);
    // The name is split into two literals because "b" and "e" are hex digits and would otherwise
    // be read as part of the \xBC escape.
    write_file(zeta
            / "Sources/\xC3\xBC"
              "ber.txt",
        "\xC3\xBC");

    auto first = folder.snapshot();
    std::string report = item_at(first, "Sources/report.pdf");
    std::string table = item_at(first, "Sources/table.csv");
    std::string note = item_at(first, "Deliverables/note.md");
    std::string chart = item_at(first, "Deliverables/chart.d3.js");
    // An empty id would store the properties under a key that belongs to no item, and the
    // comparison would cover less than intended.
    ASSERT_FALSE(report.empty() || table.empty() || note.empty() || chart.empty());
    // Mixes the kinds of value a writer must format: a fraction, a nested list, a null and
    // 18446744073709551615, the largest unsigned 64-bit number, which a signed one cannot hold.
    auto classification = *ampora::json::read(
        R"({"origin":"person","score":0.25,"count":3,"big":18446744073709551615,"tags":["b","a"],"none":null})");
    // The report's previewRevision is its current revision and the table's is "old", so a matching
    // and a stale one are both listed. The chart has a number for its time and a string for its
    // sources, types the other entries do not use there.
    store_properties(alpha,
        {
            { report,
                { Value { { "title", "Quartal \xC3\xBC" }, { "status", "Ready" }, { "extent", "3 pages" },
                      { "classification", classification }, { "preview", "first page\ntext" },
                      { "previewRevision", first.revisions.at(report) } },
                    Value { { "favourite", true } } } },
            { table,
                { Value { { "classification", Value { { "origin", "model" } } }, { "previewRevision", "old" },
                      { "extent", "stale" } },
                    Value::object() } },
            { note,
                { Value { { "createdAt", "2025-01-02T03:04:05.678Z" }, { "format", "Memo" } },
                    Value { { "sources", Value { report, table } }, { "body", Value { { "revisions", 1.5 } } } } } },
            { chart, { Value { { "createdAt", 17 } }, Value { { "sources", "not a list" } } } },
        });

    // Created after the index was rewritten, so nothing it holds predates the stored properties.
    Library library(folder.root());
    auto snapshot = library.snapshot();
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    // Guards the comparison: if these were empty, both writers would give bare brackets and their
    // members would go untested.
    ASSERT_FALSE(snapshot->issues.empty());
    ASSERT_FALSE(snapshot->edits.empty());
    ASSERT_FALSE(snapshot->openable.empty());
    EXPECT_EQ(snapshot->json_text(), tree_text(*snapshot));
}

// Covers the empty lists and maps, first with no project and then with one project that has had no
// files added.
TEST(SnapshotText, AnEmptyLibraryIsTheValueTreeText)
{
    LibraryFolder folder;
    auto snapshot = folder.snapshot();
    EXPECT_EQ(snapshot.json_text(), tree_text(snapshot));
    folder.add_project("Only");
    snapshot = folder.snapshot();
    EXPECT_EQ(snapshot.json_text(), tree_text(snapshot));
}

}
}
