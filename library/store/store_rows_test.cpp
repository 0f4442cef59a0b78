// Tests of item batches: all-or-nothing staging, the entries they add, unique generated names and
// new subfolders.
#include "library/files/io_seam.h"
#include "library/store/generated_name.h"
#include "library/store/library.h"

#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using testing::item_at;
using testing::LibraryFolder;
using testing::read_file;
using testing::write_file;

// Fixture that gives each test a library folder with one project, Alpha, and helpers that build
// the rows of a batch. Batches go through store(), or through refused() when the test expects an
// error; both work on the same library, so what one batch stores is still there for the next one
// in that test.
class StoreRows : public ::testing::Test {
protected:
    // Throws where a test would use ASSERT, because the fatal gtest macros return from the
    // function and cannot be used in a constructor. A test must not run with an empty m_id.
    StoreRows()
    {
        auto created = m_folder.library().create("Alpha", "blue");
        if (!created)
            throw std::runtime_error(created.error().message);
        // m_id and m_project must name the same project, so Alpha has to be the first one in the
        // returned snapshot.
        m_id = created->projects.at(0).id;
        m_project = m_folder.root() / "Alpha";
    }

    // The id is only a suffix: "src" becomes "disk-item-src", and lookups in snapshots and in the
    // index need the full form. The default body is why many tests expect a stored file to read
    // "text".
    Value item(
        const std::string& id, const std::string& kind, const std::string& title, const std::string& body = "text")
    {
        return Value { { "id", "disk-item-" + id }, { "title", title }, { "project", m_id }, { "body", body },
            { "kind", kind } };
    }
    // With no original file the name is made from the title and kind, so a source titled "Notes"
    // ends up at Sources/Notes.txt. The folder, if given, is relative to the folder of the kind.
    Row row(Value item, std::optional<std::string> folder = {})
    {
        return Row { std::move(item), std::move(folder), std::nullopt, std::nullopt };
    }
    // The file takes the given name and bytes, not the title. The item's body is kept as the
    // preview: "scan.pdf" holds "%PDF" while its preview is "page text".
    Row upload(Value item, const std::string& name, const std::string& bytes, std::optional<std::string> folder = {})
    {
        return Row { std::move(item), std::move(folder), Original { name, "application/pdf", bytes }, std::nullopt };
    }
    // The format picks the extension: null gives .md, "Sheet" .univer.json, "HTML" .html and
    // "Visualization" .d3.js. The sources array is set even when empty, since a deliverable
    // without one is refused.
    Value deliverable(const std::string& id, const std::string& title, Value format = nullptr)
    {
        Value value = item(id, "deliverable", title);
        value["format"] = format;
        value["sources"] = Value::array();
        return value;
    }

    // Takes a new snapshot for each batch, so files a test wrote straight to disk are known before
    // the rows are stored.
    Result<Snapshot> store(const std::vector<Row>& rows)
    {
        auto before = m_folder.snapshot();
        return m_folder.library().store_scanned_rows(rows, before);
    }
    // The batch must be refused with `text` and leave the index, as read from its file and as the
    // library holds it, and the nightly folder as they were.
    void refused(const std::vector<Row>& rows, const std::string& text)
    {
        // Read before store(), which itself lists the library. A file the test wrote by hand must
        // have been listed earlier, or that listing would add its entry to the index and the
        // comparison below would fail for a reason other than the batch.
        std::string index = read_file(m_project / ".pellam/nightly/index.json");
        const auto held = m_folder.library().project(m_id).value().index().entries;
        auto result = store(rows);
        // Stops here if the batch was stored, as there is then no error to read. ASSERT returns
        // from this helper only, so the calling test goes on with its next case.
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().message, text);
        EXPECT_EQ(read_file(m_project / ".pellam/nightly/index.json"), index) << text;
        EXPECT_EQ(m_folder.library().project(m_id).value().index().entries, held) << text;
        for (const auto& entry : fs::directory_iterator(m_project / ".pellam/nightly"))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".content-")) << text;
    }
    std::vector<std::string> staged_names()
    {
        std::vector<std::string> staged;
        for (const auto& name : names(m_project / ".pellam/nightly")) {
            if (name.starts_with(".content-"))
                staged.push_back(name);
        }
        return staged;
    }
    // Directory iteration has no set order, so the names are sorted before they are compared with
    // a literal list. The sort is by byte, which puts capitals first: "Scan.pdf" comes before
    // "report (2).txt".
    std::vector<std::string> names(const fs::path& folder)
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    LibraryFolder m_folder;
    std::string m_id;
    fs::path m_project;
};

TEST(GeneratedName, MakesSafeVisibleNames)
{
    // Separators, colons and the tab turn into "-", outer spaces (Unicode ones too) and leading
    // dots go, and the extension is added unless the title already ends with it in any case. So
    // ".md" loses its dot, becomes "md" and then "md.md", while "Notes.TXT" stays as it is.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        { "Q1 / Q2 report", "md", "Q1 - Q2 report.md" },
        { "Notes.TXT", "txt", "Notes.TXT" },
        { "...draft", "txt", "draft.txt" },
        { ".md", "md", "md.md" },
        { "\tTabbed", "txt", "-Tabbed.txt" },
        { "  a:b\\c  ", "txt", "a-b-c.txt" },
        { "Plan", "univer.json", "Plan.univer.json" },
        { "Plan.Univer.JSON", "univer.json", "Plan.Univer.JSON" },
        { "\u00a0Caf\u00e9\u2003", "md", "Caf\u00e9.md" },
    };
    for (const auto& [title, extension, name] : cases)
        EXPECT_EQ(generated_name(title, extension).value(), name) << title;
    EXPECT_EQ(generated_name("  ", "md").error().message, "A title is required");
    EXPECT_EQ(generated_name("...", "md").error().message, "A title is required");
    // With ".md" this makes 303 bytes, more than the 255 that common Linux file systems allow in a
    // name.
    EXPECT_FALSE(generated_name(std::string(300, 'a'), "md"));
}

TEST(GeneratedName, NumberedNamesKeepTwoPartExtensions)
{
    // The number goes before the extension, and .univer.json and .d3.js count as one extension in
    // any case. Other names split at the last dot, so "a.b.txt" gives "a.b (2).txt"; a name
    // without an extension gains .txt.
    const std::tuple<std::string, uint64_t, std::string> cases[] = {
        { "Title.md", 2, "Title (2).md" },
        { "Plan.univer.json", 2, "Plan (2).univer.json" },
        { "Chart.D3.JS", 3, "Chart (3).D3.JS" },
        { "a.b.txt", 2, "a.b (2).txt" },
        { "plain", 2, "plain (2).txt" },
    };
    for (const auto& [name, n, numbered] : cases)
        EXPECT_EQ(numbered_name(name, n).value(), numbered) << name;
    // Nothing stands before the extension, so there is no name to number.
    EXPECT_EQ(numbered_name(".txt", 2).error().message, "Invalid filename");
}

TEST_F(StoreRows, StoresEachKindWithItsEntry)
{
    Value source = item("src", "source", "Notes");
    source["status"] = "Stored";
    // Properties are kept by kind: a source keeps its status but not createdAt, while the
    // deliverable below loses its status and gets a createdAt of its own.
    source["createdAt"] = "ignored";
    Value linked = deliverable("del", "Report");
    // Both ids belong to rows of this same batch, so links are checked against the items being
    // stored as well as those already on disk.
    linked["sources"] = Value::array({ "disk-item-src", "disk-item-pdf" });
    linked["status"] = "ignored";
    Value session = ampora::json::read(
        R"({"id":"disk-item-chat","provider":"claude","instructions":"","template":"","attachments":[],"messages":[]})")
                        .value();
    Row chat = row(item("chat", "chat", "Talk"));
    chat.session = session;
    auto snapshot = store(
        { row(source), upload(item("pdf", "source", "Scan", "page text"), "scan.pdf", "%PDF"), row(linked), chat });
    ASSERT_TRUE(snapshot) << snapshot.error().message;

    EXPECT_EQ(snapshot->paths.at("disk-item-src"), "Sources/Notes.txt");
    EXPECT_EQ(snapshot->paths.at("disk-item-pdf"), "Sources/scan.pdf");
    EXPECT_EQ(snapshot->paths.at("disk-item-del"), "Deliverables/Report.md");
    EXPECT_EQ(snapshot->paths.at("disk-item-chat"), "Sessions/Talk.json");
    EXPECT_EQ(read_file(m_project / "Sources/Notes.txt"), "text");
    EXPECT_EQ(read_file(m_project / "Sources/scan.pdf"), "%PDF");
    EXPECT_EQ(m_folder.library().session("disk-item-chat").value(), session);

    Value index = ampora::json::read(read_file(m_project / ".pellam/nightly/index.json")).value();
    const Value& entries = index["entries"];
    // Compared as whole text so that an extra property, such as the createdAt given above, fails
    // the test. Properties the item lacks are written as null.
    EXPECT_EQ(ampora::json::write(entries["disk-item-src"]["meta"]),
        R"({"classification":null,"extent":null,"status":"Stored","title":"Notes"})");
    const Value& pdf = entries["disk-item-pdf"]["meta"];
    EXPECT_EQ(pdf["mime"], "application/pdf");
    EXPECT_EQ(pdf["preview"], "page text");
    // The preview carries the revision of the file it belongs to, here the one the snapshot
    // reports for the stored PDF.
    EXPECT_EQ(pdf["previewRevision"], snapshot->revisions.at("disk-item-pdf"));
    const Value& report = entries["disk-item-del"];
    EXPECT_EQ(report["edit"]["sources"], linked["sources"]);
    EXPECT_EQ(report["meta"]["format"], nullptr);
    EXPECT_FALSE(report["meta"].contains("status"));
    std::string created = report["meta"]["createdAt"];
    // A UTC time with milliseconds, YYYY-MM-DDTHH:MM:SS.mmmZ, has 10 + 1 + 12 + 1 = 24 characters.
    EXPECT_EQ(created.size(), 24u);
    EXPECT_TRUE(created.ends_with("Z"));
    EXPECT_EQ(ampora::json::write(entries["disk-item-chat"]["meta"]), R"({"title":"Talk"})");
}

// Records whose properties read alike, stored in one batch or in two, share one copy of them in
// the index the library holds; the index file is written as before.
TEST_F(StoreRows, PropertiesThatReadAlikeAreHeldOnce)
{
    ASSERT_TRUE(store({ row(item("a", "source", "Same"), "one"), row(item("b", "source", "Same"), "two") }));
    ASSERT_TRUE(store({ row(item("c", "source", "Same"), "three"), row(item("d", "source", "Other")) }));
    const auto held = m_folder.library().project(m_id).value().index().entries;
    const auto& same = *held.at("disk-item-a").meta;
    // Compares addresses, not values: two equal copies would pass a plain comparison but not this
    // one.
    EXPECT_EQ(&*held.at("disk-item-b").meta, &same);
    EXPECT_EQ(&*held.at("disk-item-c").meta, &same);
    EXPECT_NE(&*held.at("disk-item-d").meta, &same);
    EXPECT_EQ(*held.at("disk-item-d").meta,
        ampora::json::read(R"({"classification":null,"extent":null,"status":null,"title":"Other"})").value());
    // The edit part is shared separately from the meta part, so these two records share it
    // although their titles differ.
    EXPECT_EQ(&*held.at("disk-item-a").edit, &*held.at("disk-item-d").edit);
    Value index = ampora::json::read(read_file(m_project / ".pellam/nightly/index.json")).value();
    EXPECT_EQ(ampora::json::write(index["entries"]["disk-item-c"]["meta"]),
        R"({"classification":null,"extent":null,"status":null,"title":"Same"})");
}

TEST_F(StoreRows, GeneratedNamesAreMadeUniqueUploadedNamesAreNot)
{
    // Takes the plain name on disk, so the two rows titled "Title" get (2) and (3).
    write_file(m_project / "Deliverables/Title.md", "on disk");
    std::string workbook = R"({"id":"b","name":"B","sheetOrder":["s1"],"sheets":{"s1":{"id":"s1","name":"S"}}})";
    Value plan = deliverable("c", "Plan", "Sheet");
    plan["body"] = workbook;
    Value plan2 = deliverable("d", "Plan", "Sheet");
    plan2["body"] = workbook;
    // Rows e and f differ only in case, and generated names are kept apart regardless of case, so
    // the second becomes "report (2).txt" even where the disk could hold both.
    auto snapshot = store({ row(deliverable("a", "Title")), row(deliverable("b", "Title")), row(plan), row(plan2),
        row(item("e", "source", "Report")), row(item("f", "source", "report")), row(deliverable("g", "Page", "HTML")),
        row(deliverable("h", "Chart", "Visualization")) });
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    const std::pair<std::string, std::string> expected[] = {
        { "a", "Deliverables/Title (2).md" },
        { "b", "Deliverables/Title (3).md" },
        { "c", "Deliverables/Plan.univer.json" },
        { "d", "Deliverables/Plan (2).univer.json" },
        { "e", "Sources/Report.txt" },
        { "f", "Sources/report (2).txt" },
        { "g", "Deliverables/Page.html" },
        { "h", "Deliverables/Chart.d3.js" },
    };
    for (const auto& [id, path] : expected)
        EXPECT_EQ(snapshot->paths.at("disk-item-" + id), path) << id;

    // Names on disk differ by case on Linux: a file whose name differs from one on disk only in
    // case is stored beside it.
    write_file(m_project / "Sources/Scan.pdf", "old");
    ASSERT_TRUE(store({ upload(item("lower", "source", "x"), "scan.pdf", "new") }));
    EXPECT_EQ(names(m_project / "Sources"),
        (std::vector<std::string> { "Report.txt", "Scan.pdf", "report (2).txt", "scan.pdf" }));

    // Within one batch, uploaded names that differ only in case clash, unlike an upload and a file
    // already on disk. An uploaded name is refused, not numbered.
    refused(
        { upload(item("u1", "source", "x"), "report.pdf", "1"), upload(item("u2", "source", "y"), "Report.pdf", "2") },
        "A file named Report.pdf already exists");
    refused({ upload(item("u3", "source", "x"), "Report.txt", "1") }, "A file named Report.txt already exists");
}

TEST_F(StoreRows, StagesNewFoldersOnceParentsFirst)
{
    fs::create_directories(m_project / "Sources/a");
    // Only b and c are new, since a exists. The second row uses the folder b that the first one
    // already needs, so b must be staged once.
    auto snapshot = store({ row(item("one", "source", "One"), "a/b/c"), row(item("two", "source", "Two"), "a/b") });
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    EXPECT_EQ(read_file(m_project / "Sources/a/b/c/One.txt"), "text");
    EXPECT_EQ(read_file(m_project / "Sources/a/b/Two.txt"), "text");
    EXPECT_FALSE(fs::exists(m_project / ".pellam/nightly/pending.json"));

    // Starts as 126 letters; turning each odd position into a slash leaves 63 pairs of "d/", and
    // the last "d" makes the 64th part. That depth is accepted, and one more part is refused
    // below.
    std::string deep(63 * 2, 'd');
    for (size_t i = 1; i < deep.size(); i += 2)
        deep[i] = '/';
    deep += "d"; // 64 parts
    ASSERT_TRUE(store({ row(item("deep", "source", "Deep"), deep) }));
    refused({ row(item("deeper", "source", "Deeper"), deep + "/d") }, "Folder exceeds 64 nested levels");
}

TEST_F(StoreRows, RefusalsLeaveNothingBehind)
{
    write_file(m_project / "Sources/kept.md", "kept");
    // Listing the library gives kept.md an id and an index entry, which the taken-id case needs
    // and which must be in place before refused() reads the index.
    std::string kept = item_at(m_folder.snapshot(), "Sources/kept.md");
    Value other = item("x", "source", "X");
    other["project"] = "disk-project-other";
    Value no_project = item("np", "source", "X");
    no_project.erase("project");
    Value no_id = item("ni", "source", "X");
    no_id.erase("id");
    Value bad_id = item("b", "source", "X");
    bad_id["id"] = "item-1";
    Value taken = item("t", "source", "X");
    taken["id"] = kept;
    Value unlinked = deliverable("u", "U");
    unlinked.erase("sources");
    Value linked_other = deliverable("lo", "L");
    // This id is in the batch, but as a deliverable. A link must name a source, not just any item
    // of the project.
    linked_other["sources"] = Value::array({ "disk-item-del0" });
    Row chat = row(item("c", "chat", "Chat"));
    Row big_chart = row(deliverable("v", "Chart", "Visualization"));
    // One byte over the limit: 8 * 1024 * 1024 = 8,388,608.
    big_chart.item["body"] = std::string(8'388'609, 'a');
    Row bad_sheet = row(deliverable("s", "Plan", "Sheet"));
    bad_sheet.item["body"] = "{}";
    // The uploaded name alone marks this as a visualization, whatever the case of its extension,
    // and the byte 0xff cannot occur in UTF-8.
    Row bad_chart = upload(deliverable("w", "W"), "w.D3.js", "\xff");

    // Each batch starts with good records, including a new folder, so the failure of the last one
    // must take the staged files and folders away again.
    const std::pair<Row, std::string> cases[] = {
        { row(other), "A batch must belong to one project" },
        { row(no_id), "Missing id" },
        { row(bad_id), "Invalid or duplicate disk item ID" },
        { row(taken), "Invalid or duplicate disk item ID" },
        { row(item("good", "source", "Again")), "Invalid or duplicate disk item ID" },
        { row(item("k", "report", "K")), "Unsupported item kind" },
        { row(unlinked), "Linked source is outside this project" },
        { row(linked_other), "Linked source is outside this project" },
        { chat, "Missing session" },
        { big_chart, "Editable visualization exceeds 8 MiB" },
        { bad_chart, "Visualization code must be UTF-8." },
        { bad_sheet, "Invalid Univer workbook" },
        { row(item("h", "source", "H"), ".hidden"), "A visible file or folder name is required" },
        { row(item("p", "source", "P"), "a/../b"), "Invalid file or folder name" },
        { row(item("e", "source", "E"), "a//b"), "Invalid file or folder name" },
        { upload(item("f", "source", "F"), ".env", "x"), "A visible file or folder name is required" },
        { row(item("t", "source", " \u3000 ")), "A title is required" },
    };
    // The ids "good" and "del0" are used again in every round. This works only because each
    // refused batch leaves them free; otherwise the next round would fail with a duplicate id
    // instead of its own error.
    for (const auto& [last, text] : cases) {
        Value good_deliverable = deliverable("del0", "D");
        refused({ row(item("good", "source", "Good"), "new/inner"), row(good_deliverable), last }, text);
    }
    EXPECT_FALSE(fs::exists(m_project / "Sources/new"));
    refused({}, "No items to create");
    refused({ row(no_project) }, "Missing project");
    Value unknown = item("u", "source", "U");
    unknown["project"] = "disk-project-none";
    refused({ row(unknown) }, "Unknown project");
}

TEST_F(StoreRows, ACommitStoppedHalfwayIsCompletedOnTheNextOpen)
{
    {
        // The second staged entry cannot be moved into place: the journal is written and the
        // first folder published, as a crash at that point would leave them.
        int renames = 0;
        // The faults last until the end of this block, so the snapshot further down runs with
        // normal renames.
        files::ScopedIoFaults faults([&](files::IoStep step, std::string_view name) {
            if (step == files::IoStep::Rename && name.starts_with(".content-") && ++renames == 2)
                return files::IoFault::fail(EIO);
            return files::IoFault::none();
        });
        auto stored = store({ row(item("one", "source", "One"), "new/inner"), row(item("two", "source", "Two")) });
        ASSERT_FALSE(stored);
    }
    EXPECT_TRUE(fs::exists(m_project / ".pellam/nightly/pending.json"));
    // The folders "new" and "inner" are staged as separate entries. Only the first rename went
    // through, so the file's parent folder is not in place yet.
    EXPECT_FALSE(fs::exists(m_project / "Sources/new/inner/One.txt"));
    // Beside the journal's staged entries, ones no journal names, as a killed batch leaves them.
    write_file(m_project / ".pellam/nightly" / (".content-" + ampora::Uuid::v4().to_string()), "stray");
    fs::create_directory(m_project / ".pellam/nightly" / (".content-" + ampora::Uuid::v4().to_string()));

    // This listing finishes the batch: entries the journal names are moved into place, the stray
    // file and folder are removed, and the journal goes last of all from the test's view, as none
    // of the three may remain.
    auto snapshot = m_folder.snapshot();
    EXPECT_EQ(snapshot.paths.at("disk-item-one"), "Sources/new/inner/One.txt");
    EXPECT_EQ(snapshot.paths.at("disk-item-two"), "Sources/Two.txt");
    EXPECT_EQ(read_file(m_project / "Sources/new/inner/One.txt"), "text");
    EXPECT_EQ(read_file(m_project / "Sources/Two.txt"), "text");
    EXPECT_FALSE(fs::exists(m_project / ".pellam/nightly/pending.json"));
    EXPECT_EQ(staged_names(), std::vector<std::string> {});
}

// A process killed while it stages a batch never writes the journal; the next run removes what it
// staged, and the library is as it was before the batch.
TEST_F(StoreRows, StagingLeftByAKilledProcessIsRemovedOnTheNextRun)
{
    // Read before the fork, so it shows the index as it was without the batch.
    std::string index = read_file(m_project / ".pellam/nightly/index.json");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed while the second staged file is flushed: two new folders and a file are staged.
        int flushed = 0;
        // Only flushes of staged entries count. SIGKILL cannot be caught, so no destructor or
        // error path in the child gets to clean up.
        files::ScopedIoFaults faults([&](files::IoStep step, std::string_view name) {
            if (step == files::IoStep::Fsync && name.starts_with(".content-") && ++flushed == 2)
                ::kill(::getpid(), SIGKILL);
            return files::IoFault::none();
        });
        // Reached past this call only if the kill did not happen. The child then leaves through
        // _exit, which skips destructors and exit handlers that belong to the parent's test run,
        // and its exit code makes the signal check below fail.
        auto stored = store({ row(item("one", "source", "One"), "new/inner"), row(item("two", "source", "Two")) });
        ::_exit(stored ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // The folders "new" and "inner" and the files for One and Two; the second file already exists
    // under its staged name when its flush begins.
    EXPECT_EQ(staged_names().size(), 4u);

    // The next run of the program sweeps them on its first open of the project.
    store::Library next_run(m_folder.root());
    // A separate Library is needed because the fixture's own one already opened the project when
    // it created it, and the sweep belongs to the first open.
    auto snapshot = next_run.snapshot();
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    EXPECT_FALSE(snapshot->paths.contains("disk-item-one"));
    EXPECT_FALSE(snapshot->paths.contains("disk-item-two"));
    EXPECT_EQ(staged_names(), std::vector<std::string> {});
    EXPECT_FALSE(fs::exists(m_project / ".pellam/nightly/pending.json"));
    // Byte for byte the same, so the sweep removes the staged entries without adding anything for
    // the lost batch.
    EXPECT_EQ(read_file(m_project / ".pellam/nightly/index.json"), index);
    EXPECT_EQ(names(m_project / "Sources"), std::vector<std::string> {});
}

}
}
