// Tests of item enumeration: kinds, ids that follow files, bodies, issues and the text cache.
#include "library/store/enumeration.h"

#include "library/files/io_seam.h"
#include "library/store/item_names.h"
#include "library/store/validators.h"
#include "tests/support/alpha_project.h"
#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using testing::item_at;
using testing::item_object;
using testing::read_file;
using testing::write_file;

// Runs enumeration against real files on disk: a test writes files under `m_alpha`, takes a
// snapshot through `m_folder`, and finds items by path with `item_at` and their JSON with
// `item_object`. Made ids are random, so a test that follows a file first reads its id from one
// snapshot and looks for it in a later one. Metadata is planted by editing a project's index and
// persisting it before the next snapshot. Two tests near the end call the folder walk directly,
// without a library, and two plain ones cover the name helpers and the workbook validator.
class EnumerationTest : public testing::AlphaProjectTest { };

// Ten names are written and four become items. Left out are three dotted names, a text file among
// the sessions, a symbolic link and a pipe, the last two despite their `.md` names.
TEST_F(EnumerationTest, TopFoldersDecideWhichFilesAreItems)
{
    write_file(m_alpha / "Sources/Notes.MD", "# notes");
    write_file(m_alpha / "Sources/deep/er/table.csv", "a,b");
    write_file(m_alpha / "Sources/.draft.md", "hidden");
    write_file(m_alpha / "Sources/.hidden/inside.md", "hidden");
    write_file(m_alpha / "Sources/.write-0e5b7c44-2b7e-4f3f-9d40-0c6a6f1f7b11", "temporary");
    write_file(m_alpha / "Sessions/data.Json", "{}");
    write_file(m_alpha / "Sessions/readme.txt", "not a session");
    write_file(m_alpha / "Deliverables/report.html", "<p>");
    fs::create_symlink(m_alpha / "Sources/Notes.MD", m_alpha / "Sources/link.md");
    // Opening a pipe for reading normally waits for a writer, so a walk that went by the name
    // alone could hang here instead of merely listing one file too many.
    ASSERT_EQ(::mkfifo((m_alpha / "Sources/pipe.md").c_str(), 0600), 0);

    auto snapshot = m_folder.snapshot();
    std::vector<std::string> paths;
    for (const auto& item : snapshot.items)
        paths.push_back(snapshot.paths.at(item.id));
    // Comparing whole vectors checks the order as well: the walk gives sources, then sessions,
    // then deliverables, and items keep the order of the walk.
    EXPECT_EQ(paths,
        (std::vector<std::string> {
            "Sources/Notes.MD", "Sources/deep/er/table.csv", "Sessions/data.Json", "Deliverables/report.html" }));
    EXPECT_EQ((*item_object(snapshot, item_at(snapshot, "Sources/Notes.MD")))["body"], "# notes");
    EXPECT_EQ((*item_object(snapshot, item_at(snapshot, "Sessions/data.Json")))["kind"], "chat");
    // Only folders below the top ones are recorded, and hidden ones are not. The list is sorted
    // because `folder_gone` searches it by halving.
    EXPECT_EQ(snapshot.directories.begin()->second, (std::vector<std::string> { "Sources/deep", "Sources/deep/er" }));
    EXPECT_EQ(stored_index().entries.size(), 4u);
}

TEST_F(EnumerationTest, IdsFollowFilesAcrossRenamesAndMoves)
{
    write_file(m_alpha / "Sources/a.pdf", "%PDF");
    // The folder has to exist before the move further down, since a rename does not create the
    // folders of its target.
    fs::create_directories(m_alpha / "Sources/y");
    std::string id = item_at(m_folder.snapshot(), "Sources/a.pdf");
    ASSERT_FALSE(id.empty());
    {
        // A stored title goes with a new name.
        auto project = m_folder.library().project(stored_index().id);
        // Title and status are stored together so that the rename below can show that only the
        // title is dropped.
        project->index().entries[id].meta = Value { { "title", "Quarterly" }, { "status", "Read" } };
        ASSERT_TRUE(project->persist().has_value());
    }
    EXPECT_EQ((*item_object(m_folder.snapshot(), id))["title"], "Quarterly");

    fs::rename(m_alpha / "Sources/a.pdf", m_alpha / "Sources/b.pdf");
    auto renamed = m_folder.snapshot();
    EXPECT_EQ(item_at(renamed, "Sources/b.pdf"), id);
    // The file name changed from `a.pdf` to `b.pdf`, so `enumerate` erased the stored title and
    // the item falls back to its file name. The status, in the same metadata, stays.
    EXPECT_EQ((*item_object(renamed, id))["title"], "b.pdf");
    EXPECT_EQ((*item_object(renamed, id))["status"], "Read");

    // The name is unchanged this time, only the folder differs, so the entry is matched by the
    // file's identity and just its path is rewritten.
    fs::rename(m_alpha / "Sources/b.pdf", m_alpha / "Sources/y/b.pdf");
    EXPECT_EQ(item_at(m_folder.snapshot(), "Sources/y/b.pdf"), id);

    // Crossing into another top folder keeps the id but changes the kind, and with it the rules
    // for reading and showing the file. That is why `enumerate` forgets the cached text on such a
    // move.
    fs::rename(m_alpha / "Sources/y/b.pdf", m_alpha / "Deliverables/b.pdf");
    auto moved = m_folder.snapshot();
    EXPECT_EQ(item_at(moved, "Deliverables/b.pdf"), id);
    EXPECT_EQ((*item_object(moved, id))["kind"], "deliverable");
    EXPECT_EQ(stored_index().entries.at(id).path, "Deliverables/b.pdf");
}

TEST_F(EnumerationTest, AFileReplacedInPlaceKeepsItsIdUnlessTheOldFileLivesOn)
{
    write_file(m_alpha / "Sources/data.csv", "1");
    std::string id = item_at(m_folder.snapshot(), "Sources/data.csv");
    // The new file is written while the old one still exists, so the two cannot share an inode.
    // The rename then puts a file of another identity at the old path.
    write_file(m_alpha / "Sources/new.csv", "2");
    fs::rename(m_alpha / "Sources/new.csv", m_alpha / "Sources/data.csv");
    // No entry has the new file's identity, and no file found has the old entry's, so the entry at
    // that path passes to the new file.
    EXPECT_EQ(item_at(m_folder.snapshot(), "Sources/data.csv"), id);

    // The old file moved away and a new one took its name: the id stays with the old file.
    fs::rename(m_alpha / "Sources/data.csv", m_alpha / "Sources/kept.csv");
    // The entry still names `data.csv`, but its identity now belongs to `kept.csv`. The match by
    // place is refused for that reason, and the new file gets an id of its own.
    write_file(m_alpha / "Sources/data.csv", "3");
    auto snapshot = m_folder.snapshot();
    EXPECT_EQ(item_at(snapshot, "Sources/kept.csv"), id);
    EXPECT_NE(item_at(snapshot, "Sources/data.csv"), id);
}

TEST_F(EnumerationTest, AFileReplacedByALinkToAnotherKeepsItsIdAsTheOtherKeepsItsOwn)
{
    write_file(m_alpha / "Sources/a.csv", "1");
    write_file(m_alpha / "Sources/b.csv", "2");
    auto before = m_folder.snapshot();
    std::string a = item_at(before, "Sources/a.csv");
    std::string b = item_at(before, "Sources/b.csv");
    ASSERT_NE(a, b);
    // Both names now lead to the first file: the name walked first keeps the file's id, the other
    // keeps the id of its place.
    fs::remove(m_alpha / "Sources/b.csv");
    // Both files now have the identity stored for `a.csv`. The first one walked takes that entry.
    // The second is a repeat of the identity, so it is also looked up by path and takes the entry
    // of `b.csv`, whose own file is gone.
    fs::create_hard_link(m_alpha / "Sources/a.csv", m_alpha / "Sources/b.csv");
    auto linked = m_folder.snapshot();
    EXPECT_EQ(item_at(linked, "Sources/a.csv"), a);
    EXPECT_EQ(item_at(linked, "Sources/b.csv"), b);
}

TEST_F(EnumerationTest, TheIndexIsWrittenOnlyWhenAnEntryChanged)
{
    write_file(m_alpha / "Sources/a.md", "a");
    m_folder.snapshot();
    auto index_status = fs::last_write_time(m_alpha / ".pellam/nightly/index.json");
    struct stat before { };
    ::stat((m_alpha / ".pellam/nightly/index.json").c_str(), &before);
    m_folder.snapshot();
    struct stat after { };
    ::stat((m_alpha / ".pellam/nightly/index.json").c_str(), &after);
    // Inode and modification time are both compared: an index replaced by a rename would show as
    // another inode, one rewritten in place as a later time.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(fs::last_write_time(m_alpha / ".pellam/nightly/index.json"), index_status);

    // The file lay directly in a top folder, so its folder cannot count as gone and the entry
    // leaves the index at once, without the 30 days of waiting.
    fs::remove(m_alpha / "Sources/a.md");
    EXPECT_TRUE(m_folder.snapshot().items.empty());
    EXPECT_TRUE(stored_index().entries.empty());
}

TEST_F(EnumerationTest, UnreadableTextsBecomeIssues)
{
    // The id "x" is not the item's id and still passes, because `read_item_text` puts the item's
    // id into the session before validating it.
    const std::string valid_session
        = R"({"id":"x","provider":"codex","instructions":"i","template":"t","attachments":[],"messages":[]})";
    struct Case {
        std::string path;
        std::string content;
        // Empty where the text is expected to give no issue.
        std::string issue;
    };
    // Each session case stops at a later check than the one before: parsing, then being an object,
    // then the session's own rules. The sheet holds only `{}` and passes, since reading a
    // deliverable checks its size and its UTF-8 but not the workbook's structure.
    const Case cases[] = {
        { "Sessions/ok.json", valid_session, "" },
        { "Sessions/broken.json", "{", "This session contains invalid JSON." },
        { "Sessions/list.json", "[]", "Unsupported session JSON." },
        { "Sessions/other.json", R"({"provider":"gpt"})", "Unsupported session JSON" },
        { "Deliverables/latin1.md", "caf\xE9", "This document contains invalid UTF-8." },
        { "Deliverables/plan.univer.json", "{}", "" },
    };
    for (const Case& c : cases)
        write_file(m_alpha / c.path, c.content);
    // A session just over the editor limit, without writing its bytes.
    write_file(m_alpha / "Sessions/huge.json", "");
    // The size becomes 8,388,609 bytes, one over the limit. It is checked before the file is
    // opened, so the content does not matter.
    fs::resize_file(m_alpha / "Sessions/huge.json", editor_limit + 1);

    auto snapshot = m_folder.snapshot();
    for (const Case& c : cases) {
        std::string id = item_at(snapshot, c.path);
        ASSERT_FALSE(id.empty()) << c.path;
        if (c.issue.empty())
            EXPECT_FALSE(snapshot.issues.contains(id)) << c.path;
        else
            EXPECT_EQ(snapshot.issues[id], c.issue) << c.path;
        // The body stays empty for the valid session too, as sessions carry none in the listing.
        // Of these cases only the sheet shows its text.
        EXPECT_EQ((*item_object(snapshot, id))["body"], c.path.ends_with(".univer.json") ? "{}" : "") << c.path;
    }
    EXPECT_EQ(snapshot.issues[item_at(snapshot, "Sessions/huge.json")], "This file exceeds the 8 MiB editor limit.");
}

// A source is never refused for its length or encoding: it is cut short or has its bad bytes
// replaced, where a deliverable would become an issue.
TEST_F(EnumerationTest, SourceTextsAreExcerpts)
{
    std::string long_text;
    // Each character takes two bytes, 100,000 in all. The read stops at 64,000 bytes, which is
    // 32,000 characters, and the excerpt keeps 16,000 of them, hence the 32,000 bytes expected
    // below. Cutting by bytes instead of characters would give another length.
    for (int i = 0; i < 50'000; ++i)
        long_text += "\xC3\xA9";
    write_file(m_alpha / "Sources/long.txt", long_text);
    write_file(m_alpha / "Sources/broken.log", "ok\xFFok");
    auto snapshot = m_folder.snapshot();
    EXPECT_EQ((*item_object(snapshot, item_at(snapshot, "Sources/long.txt")))["body"], long_text.substr(0, 32'000));
    // The text is short enough to be its own excerpt but is not valid, so it takes the converting
    // path, where the bad byte becomes U+FFFD, three bytes in UTF-8.
    EXPECT_EQ((*item_object(snapshot, item_at(snapshot, "Sources/broken.log")))["body"], "ok\xEF\xBF\xBDok");
}

TEST_F(EnumerationTest, OnlyTheCatalogueCaptureFilesAreListedWithoutAnExcerpt)
{
    // The key names the capture's folder and is also the end of the capture's item id, as the last
    // check of this test shows.
    const std::string key = "day-2026-03-14-2026-03-14T06-00-00.000000000Z";
    const std::string folder = "Sources/Captures/" + key + "/";
    // Invalid UTF-8 would be an issue if the file were read at all.
    write_file(m_alpha / (folder + "Europe.json"), "{\"a\":\"\xFF\"}");
    write_file(m_alpha / (folder + "DE.json"), "{\"b\":\"\xFF\"}");
    write_file(m_alpha / (folder + "notes.md"), "# my notes");
    write_file(m_alpha / "Sources/Captures/notes.md", "# more notes");
    write_file(m_alpha / "Sources/Captures.json", "{}");
    write_file(m_alpha / "Sources/Other/Captures/x.json", "[1]");
    // A person's file moved in beside a capture keeps its id, and so its excerpt.
    write_file(m_alpha / "Sources/moved.json", "[2]");
    // This snapshot has to come before the move and before the second project is added. It gives
    // `moved.json` a made id, which the file then takes along, and it lets Alpha's captures claim
    // the ids their paths name.
    std::string moved = item_at(m_folder.snapshot(), "Sources/moved.json");
    fs::rename(m_alpha / "Sources/moved.json", m_alpha / (folder + "Europe-copy.json"));
    // Another project's file at a capture's place, whose id the first project's capture holds.
    auto beta = m_folder.add_project("Beta");
    // `own_id` turns down the id this path names, since Alpha already holds it. The file gets a
    // random id, which is not the one its path names, so its excerpt is kept.
    write_file(beta / (folder + "Europe.json"), "[3]");

    auto snapshot = m_folder.snapshot();
    // Paths are the project's own, so the same path is looked for in a named project.
    auto item_in = [&](const std::string& path, const std::string& project_name) {
        // Both projects hold the same capture path, so the project is found by name first and
        // items are then matched on project and path. A miss gives an empty id, which the
        // assertion in the loop catches.
        auto project = std::ranges::find(snapshot.projects, project_name, &ProjectSummary::name);
        for (const auto& item : snapshot.items) {
            if (project != snapshot.projects.end() && item.project == project->id && snapshot.paths.at(item.id) == path)
                return item.id;
        }
        return std::string();
    };
    struct Case {
        std::filesystem::path project;
        std::string path;
        std::string body;
        bool omitted;
    };
    const Case cases[] = {
        { m_alpha, folder + "Europe.json", "", true },
        { m_alpha, folder + "DE.json", "", true },
        { m_alpha, folder + "notes.md", "# my notes", false },
        { m_alpha, "Sources/Captures/notes.md", "# more notes", false },
        { m_alpha, folder + "Europe-copy.json", "[2]", false },
        { m_alpha, "Sources/Captures.json", "{}", false },
        { m_alpha, "Sources/Other/Captures/x.json", "[1]", false },
        { beta, folder + "Europe.json", "[3]", false },
    };
    for (const Case& c : cases) {
        std::string id = item_in(c.path, c.project.filename().string());
        ASSERT_FALSE(id.empty()) << c.path;
        auto item = *item_object(snapshot, id);
        EXPECT_EQ(item["body"], c.body) << c.path;
        // The key is written only for an omitted body, never as false, so its mere presence is
        // compared.
        EXPECT_EQ(item.contains("bodyOmitted"), c.omitted) << c.path;
        if (c.omitted) {
            EXPECT_EQ(item["bodyOmitted"], true) << c.path;
        }
        EXPECT_FALSE(snapshot.issues.contains(id)) << c.path;
        // `enumerate` remembers the outcome of each text it reads, a failed read included, so an
        // id absent from the cache shows that the file was not read.
        EXPECT_EQ(m_folder.library().text_cache().contains(id), !c.omitted) << c.path;
    }
    EXPECT_EQ(item_in(folder + "Europe-copy.json", "Alpha"), moved);
    EXPECT_EQ(item_in(folder + "Europe.json", "Alpha"), "disk-item-energy-capture-" + key);
}

TEST_F(EnumerationTest, TheTextCacheReadsAFileAgainOnlyWhenItsRevisionChanged)
{
    write_file(m_alpha / "Sources/a.md", "first");
    std::string id = item_at(m_folder.snapshot(), "Sources/a.md");
    struct stat before { };
    ::stat((m_alpha / "Sources/a.md").c_str(), &before);
    // Same size, same modification time: the same revision token, so the cached text is used.
    write_file(m_alpha / "Sources/a.md", "other");
    // "first" and "other" are both five bytes long, so once the old times are put back, size and
    // modification time match the earlier state.
    timespec times[2] = { before.st_atim, before.st_mtim };
    ::utimensat(AT_FDCWD, (m_alpha / "Sources/a.md").c_str(), times, 0);
    EXPECT_EQ((*item_object(m_folder.snapshot(), id))["body"], "first");
    // Seven bytes instead of five: the revision differs by size even if the clock gives the same
    // modification time.
    write_file(m_alpha / "Sources/a.md", "changed");
    EXPECT_EQ((*item_object(m_folder.snapshot(), id))["body"], "changed");

    fs::remove(m_alpha / "Sources/a.md");
    m_folder.snapshot();
    EXPECT_FALSE(m_folder.library().text_cache().contains(id));
}

TEST_F(EnumerationTest, SourcesAndDeliverablesFollowTheirRules)
{
    write_file(m_alpha / "Sources/paper.pdf", "%PDF-1.7");
    write_file(m_alpha / "Sources/fresh.pdf", "%PDF-1.7");
    // Made from the file's present status, so that the preview stored under it below counts as
    // belonging to the file as it is now.
    std::string token = files::token(*files::status_of(::open((m_alpha / "Sources/fresh.pdf").c_str(), O_RDONLY)));
    const char* names[]
        = { "chart.D3.JS", "plan.univer.json", "page.htm", "notes.md", "model.xlsx", "report.md", "x.bin" };
    for (const char* name : names)
        write_file(m_alpha / "Deliverables" / name, "");
    auto first = m_folder.snapshot();
    {
        auto project = m_folder.library().project(stored_index().id);
        auto& entries = project->index().entries;
        // The preview revision matches no file, so all that rests on it must disappear: the
        // preview, the extent, and the classification, which is dropped because its origin is the
        // model.
        entries[item_at(first, "Sources/paper.pdf")].meta = Value { { "previewRevision", "stale" },
            { "preview", "old text" }, { "extent", "12 pages" }, { "classification", { { "origin", "model" } } } };
        // The same fields under the current revision, which must all show.
        entries[item_at(first, "Sources/fresh.pdf")].meta = Value { { "previewRevision", token },
            { "preview", "page text" }, { "extent", "3 pages" }, { "classification", { { "origin", "person" } } } };
        // "Visualization" and "Sheet" are decided by the file name alone. Stored on a plain `.md`
        // file the format is ignored, and the item shows as "Note".
        entries[item_at(first, "Deliverables/report.md")].meta = Value { { "format", "Visualization" } };
        // Any other stored format goes before the extension, so this file shows "Memo" and not
        // "BIN".
        entries[item_at(first, "Deliverables/x.bin")].meta = Value { { "format", "Memo" } };
        entries[item_at(first, "Deliverables/x.bin")].edit = Value { { "sources", { "disk-item-1" } } };
        ASSERT_TRUE(project->persist().has_value());
    }
    auto snapshot = m_folder.snapshot();
    const Value stale = *item_object(snapshot, item_at(snapshot, "Sources/paper.pdf"));
    EXPECT_EQ(stale["body"], "");
    // The stored "12 pages" gives way to the size of the file, the eight bytes of `%PDF-1.7`.
    EXPECT_EQ(stale["extent"], "8 bytes");
    EXPECT_TRUE(stale["classification"].is_null());
    EXPECT_EQ(stale["status"], "Stored");
    EXPECT_EQ(stale["format"], "PDF");
    EXPECT_EQ(stale["origin"], "Local file");
    const Value fresh = *item_object(snapshot, item_at(snapshot, "Sources/fresh.pdf"));
    EXPECT_EQ(fresh["body"], "page text");
    EXPECT_EQ(fresh["extent"], "3 pages");
    EXPECT_EQ(fresh["classification"]["origin"], "person");

    const std::pair<const char*, const char*> formats[]
        = { { "chart.D3.JS", "Visualization" }, { "plan.univer.json", "Sheet" }, { "page.htm", "HTML" },
              { "notes.md", "Note" }, { "model.xlsx", "XLSX" }, { "report.md", "Note" }, { "x.bin", "Memo" } };
    for (const auto& [name, format] : formats) {
        const Value item = *item_object(snapshot, item_at(snapshot, std::string("Deliverables/") + name));
        EXPECT_EQ(item["format"], format) << name;
        EXPECT_TRUE(item.contains("modifiedAt")) << name;
    }
    const Value memo = *item_object(snapshot, item_at(snapshot, "Deliverables/x.bin"));
    EXPECT_EQ(memo["sources"], Value({ "disk-item-1" }));
    // The edit is given whole in the snapshot, besides its `sources` being shown on the item.
    EXPECT_EQ(snapshot.edits.at(item_at(snapshot, "Deliverables/x.bin")), Value({ { "sources", { "disk-item-1" } } }));
    EXPECT_EQ(snapshot.openable.size(), 7u);
}

TEST_F(EnumerationTest, ADeliverableKeepsItsFirstRecordedCreationTime)
{
    write_file(m_alpha / "Deliverables/plan.md", "v1");
    auto first = m_folder.snapshot();
    std::string id = item_at(first, "Deliverables/plan.md");
    const Value item = *item_object(first, id);
    // `enumerate` stores a creation time only when the walk has one, so without birth times there
    // is nothing to follow here.
    if (!item.contains("createdAt"))
        GTEST_SKIP() << "this file system keeps no birth times";
    std::string created = item["createdAt"];
    // Only the length is compared, 24 characters with milliseconds and a closing Z, as the time
    // itself differs with each run.
    EXPECT_EQ(created.size(), std::string("2025-03-01T09:30:00.123Z").size());
    EXPECT_EQ((*stored_index().entries.at(id).meta)["createdAt"], created);
    // The replacement has a birth time of its own. It takes over the entry by its place, and as
    // `createdAt` is already stored there, the newer time is not written.
    write_file(m_alpha / "Deliverables/new.md", "v2");
    fs::rename(m_alpha / "Deliverables/new.md", m_alpha / "Deliverables/plan.md");
    auto second = m_folder.snapshot();
    EXPECT_EQ((*item_object(second, id))["createdAt"], created);
}

TEST_F(EnumerationTest, NestingDeeperThan64FoldersKeepsTheProjectFromTheListing)
{
    fs::path deep = m_alpha / "Deliverables";
    for (int level = 1; level <= 64; ++level)
        deep /= "d";
    write_file(deep / "bottom.md", "x");
    // Sixty-four folders below the top one are still within the limit. The next one, though empty,
    // goes over it.
    EXPECT_EQ(m_folder.snapshot().items.size(), 1u);
    fs::create_directory(deep / "d");
    // Only this project is kept from the listing, and it says why.
    auto snapshot = m_folder.snapshot();
    // Even the file that was listed a moment ago is gone, as a project over the limit is left out
    // whole and not cut off at the depth reached.
    EXPECT_TRUE(snapshot.items.empty());
    EXPECT_NE(
        snapshot.issues.at(unavailable_key("Alpha")).find("Project exceeds 64 nested folders"), std::string::npos);
}

TEST_F(EnumerationTest, TwoProjectsSharingAnItemIdFailTheSnapshot)
{
    write_file(m_alpha / "Sources/a.md", "a");
    m_folder.snapshot();
    auto beta = m_folder.add_project("Beta");
    fs::copy(m_alpha / "Sources/a.md", beta / "Sources/a.md");
    m_folder.snapshot();
    Index alpha_index = stored_index();
    auto project = m_folder.library().project(parse_index(read_file(beta / ".pellam/nightly/index.json"))->id);
    // Beta's copy has the same path as Alpha's file but another identity. It therefore takes over
    // the foreign entry by its place, id included, and the id then occurs twice in one snapshot.
    project->index().entries = alpha_index.entries;
    ASSERT_TRUE(project->persist().has_value());
    EXPECT_EQ(m_folder.library().snapshot().error().message, "Duplicate item ID in this library");
}

TEST_F(EnumerationTest, FilesAwaitingDeletionAreHidden)
{
    write_file(m_alpha / "Deliverables/old.md", "old");
    auto first = m_folder.snapshot();
    std::string id = item_at(first, "Deliverables/old.md");
    ampora::Uuid stage = ampora::Uuid::v4();
    // Every attempt to stage the file fails, so the record stays and the file is hidden.
    files::ScopedIoFaults faults([](files::IoStep step, std::string_view name) {
        // The fault lasts as long as `faults` does, so that object has to outlive the snapshot
        // below. Only a rename of `old.md` fails; other file operations go through.
        return step == files::IoStep::Rename && name == "old.md" ? files::IoFault::fail(EACCES)
                                                                 : files::IoFault::none();
    });
    auto project = m_folder.library().project(stored_index().id);
    // The file is hidden only while it has the revision recorded here, so the revision is taken
    // from the snapshot and not made up.
    project->index().deliverable_removals = { { "Deliverables/old.md", first.revisions.at(id), stage } };
    ASSERT_TRUE(project->persist().has_value());
    auto snapshot = m_folder.snapshot();
    EXPECT_TRUE(snapshot.items.empty());
    EXPECT_TRUE(fs::exists(m_alpha / "Deliverables/old.md"));
    // A hidden file counts as not found, so its entry leaves the index although the file is still
    // on disk.
    EXPECT_FALSE(stored_index().entries.contains(id));
}

TEST_F(EnumerationTest, AFolderWithoutATopFolderIsNoProject)
{
    // The folder is empty here, which `fs::remove` requires.
    fs::remove(m_alpha / "Sessions");
    EXPECT_TRUE(m_folder.snapshot().projects.empty());
}

TEST(ItemNames, ExtensionsAndNameTests)
{
    // The last dot decides and the result is in upper case. A leading dot does not start an
    // extension, and one that is not valid text gives none.
    const std::pair<const char*, const char*> extensions[]
        = { { "report.pdf", "PDF" }, { "a/b/Notes.Md", "MD" }, { ".profile", "" }, { "..", "" }, { "name.", "" },
              { "archive.tar.gz", "GZ" }, { "plain", "" }, { "x.\xFF", "" } };
    for (const auto& [name, expected] : extensions)
        EXPECT_EQ(ext(name), expected) << name;
    EXPECT_TRUE(sheet_file("Plan.UNIVER.json"));
    // A sheet needs a name before `.univer.json`; the bare suffix is not one.
    EXPECT_FALSE(sheet_file("univer.json"));
    EXPECT_TRUE(visualization_file("x/chart.D3.js"));
    EXPECT_TRUE(source_text("data.TSV"));
    EXPECT_FALSE(source_text("image.png"));
    EXPECT_TRUE(editable_document("page.HTML"));
}

TEST(Validators, WorkbooksNameEachSheetOnce)
{
    const std::string good = R"({"id":"w","name":"Book","sheetOrder":["s1"],"sheets":{"s1":{"id":"s1","name":"One"}}})";
    EXPECT_TRUE(validate_workbook(good).has_value());
    // In turn: no sheet at all, one sheet ordered twice, an order naming a sheet that is not
    // there, and an empty workbook id.
    const char* bad[] = {
        R"({"id":"w","name":"Book","sheetOrder":[],"sheets":{}})",
        R"({"id":"w","name":"Book","sheetOrder":["s1","s1"],"sheets":{"s1":{"id":"s1","name":"One"}}})",
        R"({"id":"w","name":"Book","sheetOrder":["s2"],"sheets":{"s1":{"id":"s1","name":"One"}}})",
        R"({"id":"","name":"Book","sheetOrder":["s1"],"sheets":{"s1":{"id":"s1","name":"One"}}})",
    };
    for (const char* text : bad)
        EXPECT_EQ(validate_workbook(text).error().message, "Invalid Univer workbook") << text;
}

// Changes one after another to a project holding "Sources/a.md" and "Deliverables/c.html", each of
// which a walk must tell.
std::vector<std::pair<const char*, std::function<void()>>> walk_changes(const fs::path& alpha)
{
    // The order matters, as each change starts from what the last one left: `d.md` is added,
    // renamed to `e.md` and then removed. The closures hold their own copy of the path, so they
    // stay usable after this function returns.
    return {
        { "a file written again", [=] { write_file(alpha / "Sources/a.md", "a, longer"); } },
        { "a file added", [=] { write_file(alpha / "Sources/d.md", "d"); } },
        { "a file renamed", [=] { fs::rename(alpha / "Sources/d.md", alpha / "Sources/e.md"); } },
        { "a file removed", [=] { fs::remove(alpha / "Sources/e.md"); } },
        { "the last file removed", [=] { fs::remove(alpha / "Deliverables/c.html"); } },
        { "a folder added", [=] { fs::create_directory(alpha / "Sources/empty"); } },
        { "a folder renamed", [=] { fs::rename(alpha / "Sources/empty", alpha / "Sources/other"); } },
        { "a folder removed", [=] { fs::remove(alpha / "Sources/other"); } },
    };
}

// A walk written over the last one says whether it found anything else, and keeps what it found
// as it was: the same room, the same descriptions.
TEST_F(EnumerationTest, AWalkOverTheLastOneTellsWhetherAnythingChanged)
{
    write_file(m_alpha / "Sources/a.md", "a");
    write_file(m_alpha / "Sources/deep/b.md", "b");
    write_file(m_alpha / "Deliverables/c.html", "<p>");
    auto project = files::Dir::root(m_alpha, files::Create::No).value().value();
    ProjectScan scan;
    // The first walk goes into an empty scan, so whatever it finds counts as a change.
    ASSERT_EQ(scan_project(project, scan).value(), ScanChange::Changed);
    // The walk leaves identity and revision unfilled, and `describe` adds them. They are filled
    // here so that the next walk has something to keep.
    for (auto& file : scan.files)
        describe(file);
    const std::vector<ScannedFile> first = scan.files;
    const ScannedFile* room = scan.files.data();

    EXPECT_EQ(scan_project(project, scan).value(), ScanChange::Same);
    // An unchanged address shows that the list was updated in its place and not built again.
    EXPECT_EQ(scan.files.data(), room);
    ASSERT_EQ(scan.files.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(scan.files[i].path, first[i].path);
        // A walk that cleared the identity would make `enumerate` describe each file again, since
        // it describes those whose identity is empty.
        EXPECT_EQ(scan.files[i].identity, first[i].identity);
        EXPECT_EQ(scan.files[i].modified, first[i].modified);
    }

    auto paths = [](const ProjectScan& walk) {
        std::vector<std::string> found;
        for (const auto& file : walk.files)
            found.push_back(file.path);
        return found;
    };
    for (const auto& [change, make] : walk_changes(m_alpha)) {
        make();
        EXPECT_EQ(scan_project(project, scan).value(), ScanChange::Changed) << change;
        // The second walk shows that the first one also took the change into the scan, and did not
        // only report it.
        EXPECT_EQ(scan_project(project, scan).value(), ScanChange::Same) << change;
        const ProjectScan fresh = scan_project(project).value();
        // Comparing with a walk from nothing catches files or folders left over from earlier
        // rounds, which the change report alone would not reveal.
        EXPECT_EQ(paths(scan), paths(fresh)) << change;
        EXPECT_EQ(scan.folders, fresh.folders) << change;
    }
}

// The record a listing keeps of a walk tells a later walk's changes as the walk kept whole does.
TEST_F(EnumerationTest, AWalkAgainstTheLastOnesRecordTellsWhetherAnythingChanged)
{
    write_file(m_alpha / "Sources/a.md", "a");
    write_file(m_alpha / "Sources/deep/b.md", "b");
    write_file(m_alpha / "Deliverables/c.html", "<p>");
    write_file(m_alpha / "Sessions/chat.json", "{}");
    auto project = files::Dir::root(m_alpha, files::Create::No).value().value();
    WalkRecord record = record_of(scan_project(project).value());
    EXPECT_EQ(record.file_count, 4u);
    EXPECT_EQ(walk_against(project, record).value(), ScanChange::Same);

    for (const auto& [change, make] : walk_changes(m_alpha)) {
        make();
        EXPECT_EQ(walk_against(project, record).value(), ScanChange::Changed) << change;
        // The next round is compared with this new record. Kept from before the change, the old
        // one would go on reporting a difference.
        record = record_of(scan_project(project).value());
        EXPECT_EQ(walk_against(project, record).value(), ScanChange::Same) << change;
    }
    fs::remove_all(m_alpha / "Sessions");
    // A missing top folder is an error and not a change, matching the rule that a project needs
    // all three of them.
    EXPECT_FALSE(walk_against(project, record).has_value());
}

}
}
