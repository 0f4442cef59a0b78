// Tests of deleting and archiving stored captures: which files go and which stay, the refusals
// that change nothing, and a deletion stopped halfway that the next open finishes.
#include "library/store/generated_file.h"
#include "library/store/library.h"

#include "library/files/io_seam.h"
#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using files::IoStep;
using files::ScopedIoFaults;
using testing::LibraryFolder;
using testing::read_file;
using testing::write_file;

// Builds a small library on disk, runs delete_captures and archive_captures on it, and compares
// the index file and the capture folder before and after. The fixture stores three captures and
// records the identity of their item files in the index, which deletion later checks against the
// files themselves. Faults injected into renames and fsyncs stop a deletion at a chosen step, and
// a later snapshot() opens the project again and finishes the removals. The parameterised suite at
// the end leaves the library out and asks generated_file directly whether given bytes belong to a
// named capture.
const std::string key = "2026-03-01T06-30-00.000000000Z";
const std::string other_key = "day-2026-02-28-2026-03-01T08-00-00.000000000Z";
const std::string capture_id = "disk-item-energy-capture-" + key;
const std::string bundled_id = "disk-item-energy-capture-2026-01-01T00-00-00.000000000Z";

// The default time is the instant of `key` written with an offset: 07:30 at +01:00 is 06:30 UTC. A
// match therefore needs the times compared as instants, not as text.
std::string europe(const std::string& captured_at = "2026-03-01T07:30:00+01:00")
{
    return R"({"capturedAt":")" + captured_at + R"(","zones":[{"code":"DE"}]})";
}

std::string country(const std::string& code)
{
    return R"({"capturedAt":"2026-03-01T06:30:00Z","country":{"code":")" + code + R"("},"x":[1,2]})";
}

// Goes through files::Dir, as the library does, so the identity taken from the result is
// comparable with the one delete_captures computes. The file must exist, since neither result is
// checked.
files::Status status_of(const fs::path& path)
{
    auto folder = **files::Dir::root(path.parent_path(), files::Create::No);
    return folder.file(path.filename().string())->status();
}

class CaptureDeletion : public ::testing::Test {
protected:
    CaptureDeletion()
        : m_energy(m_folder.add_project("Energy"))
    {
        m_folder.add_project("Notes");
        m_folder.snapshot();
        add_file(capture_id, "Sources/Captures/" + key + "/Europe.json", europe());
        add_file(country_id("DE"), "Sources/Captures/" + key + "/DE.json", country("DE"));
        add_file(country_id("FR"), "Sources/Captures/" + key + "/FR.json", country("FR"));
        // Written without an index entry, because the day index belongs to no item. Deletion finds
        // it only by this name, built from the capture's id.
        write_file(capture_dir() / (".history-days-v1-" + capture_id + ".json"), "{}");
        add_file("disk-item-energy-capture-" + other_key, "Sources/Captures/" + other_key + "/Europe.json",
            R"({"capturedAt":"2026-03-01T08:00:00Z","requestedDay":"2026-02-28"})");
        add_file(
            bundled_id, "Sources/Captures/2026-01-01T00-00-00.000000000Z/Europe.json", europe("2026-01-01T00:00:00Z"));
        m_project = index().id;
    }

    static std::string country_id(const std::string& code) { return "disk-item-energy-country-" + key + "-" + code; }
    fs::path capture_dir() const { return m_energy / "Sources/Captures" / key; }
    fs::path index_path() const { return m_energy / ".pellam/nightly/index.json"; }
    // Parses the file anew on each call, so the checks see what reached the disk rather than what
    // the library holds in memory.
    Index index() const { return *parse_index(read_file(index_path())); }

    void write_index(const Index& index) { write_file(index_path(), encode(to_json(index))); }

    // Writes the file first, then records its identity as it now is; a file changed later without
    // a new entry is refused as stale. The edit starts null, which counts as markable and
    // unmarked. Calling it again for the same id replaces the entry.
    void add_file(const std::string& id, const std::string& path, const std::string& bytes)
    {
        write_file(m_energy / path, bytes);
        Index current = index();
        current.entries[id] = Entry { path, files::identity(status_of(m_energy / path)), Value::object(), nullptr };
        write_index(current);
    }

    // The bundled id is passed every time, so a test that names it gets a refusal. An empty `open`
    // equals no capture id, which stands for no snapshot being open.
    Result<void> remove(const std::vector<std::string>& ids, const std::string& open = "")
    {
        return m_folder.library().delete_captures(m_project, ids, open, bundled_id);
    }

    LibraryFolder m_folder;
    fs::path m_energy;
    std::string m_project;
};

// Only the capture item is named, yet the country files go too, because they share its key. The
// second capture has another key and must keep its entry.
TEST_F(CaptureDeletion, RemovesEveryGeneratedFileTheDayIndexAndTheEmptiedFolder)
{
    auto result = remove({ capture_id });
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_FALSE(fs::exists(capture_dir()));
    Index after = index();
    EXPECT_FALSE(after.entries.contains(capture_id));
    EXPECT_FALSE(after.entries.contains(country_id("DE")));
    EXPECT_TRUE(after.capture_removals.empty());
    EXPECT_TRUE(after.entries.contains("disk-item-energy-capture-" + other_key));
}

TEST_F(CaptureDeletion, CitedFilesAndTheirEntriesStayWhileTheCaptureIsMarkedAndItsDayIndexGoes)
{
    // Europe.json is cited by its path and DE.json by its id. The id is run together with the
    // letters around it, so a citation has to be found inside a longer word as well.
    write_file(m_folder.root() / "Notes/Deliverables/notes.md",
        "see Captures/" + key + "/Europe.json and" + country_id("DE") + "s");
    m_folder.snapshot();
    auto result = remove({ capture_id });
    ASSERT_TRUE(result.has_value()) << result.error().message;
    Index after = index();
    EXPECT_TRUE(fs::exists(capture_dir() / "Europe.json"));
    EXPECT_TRUE(fs::exists(capture_dir() / "DE.json"));
    EXPECT_FALSE(fs::exists(capture_dir() / "FR.json"));
    // The day index is recorded for removal before the citation check, so it goes even though
    // Europe.json stays.
    EXPECT_FALSE(fs::exists(capture_dir() / (".history-days-v1-" + capture_id + ".json")));
    EXPECT_EQ(*after.entries.at(capture_id).edit, Value({ { "energyDeleted", true } }));
    // Only the ids passed in are marked; a country item that is kept has its edit left alone.
    EXPECT_TRUE(after.entries.at(country_id("DE")).edit->is_null());
    EXPECT_FALSE(after.entries.contains(country_id("FR")));

    // The entry is still there but carries energyDeleted, so a second deletion treats the capture
    // as unknown.
    auto again = remove({ capture_id });
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message, "Unknown stored energy snapshot");
}

TEST_F(CaptureDeletion, LinkedHandEditedAndLargeFilesStay)
{
    // The second link raises the file's link count to 2, and only a file with a single link is
    // removed.
    fs::create_hard_link(capture_dir() / "DE.json", m_energy / "Sources/DE-copy.json");
    // The entry is recorded again with the new bytes, so the identity check passes and the file
    // stays because its country, BE, does not fit the name FR.json.
    add_file(country_id("FR"), "Sources/Captures/" + key + "/FR.json", country("BE"));
    // A sparse file over the limit is never read, so it cannot be shown to be generated.
    add_file(country_id("NL"), "Sources/Captures/" + key + "/NL.json", country("NL"));
    fs::resize_file(capture_dir() / "NL.json", capture_deletion::generated_limit + 1);
    Index before = index();
    // The resize came after add_file, so the identity is taken again; the test is meant to reach
    // the size limit, not the stale refusal.
    before.entries[country_id("NL")].identity = files::identity(status_of(capture_dir() / "NL.json"));
    write_index(before);

    auto result = remove({ capture_id });
    ASSERT_TRUE(result.has_value()) << result.error().message;
    for (const char* name : { "DE.json", "FR.json", "NL.json" })
        EXPECT_TRUE(fs::exists(capture_dir() / name)) << name;
    EXPECT_FALSE(fs::exists(capture_dir() / "Europe.json"));
    Index after = index();
    EXPECT_TRUE(after.entries.contains(country_id("DE")));
    EXPECT_TRUE(after.entries.contains(country_id("FR")));
    EXPECT_TRUE(after.entries.contains(country_id("NL")));
}

TEST_F(CaptureDeletion, RefusalsChangeNothing)
{
    Index dated = index();
    // A number has no room for the deletion mark, so this entry cannot be managed as a capture.
    dated.entries["disk-item-energy-capture-" + other_key].edit = Value(7);
    write_index(dated);
    struct Case {
        std::string name;
        std::string project;
        std::vector<std::string> ids;
        std::string open;
        std::string expected;
    };
    std::string project = index().id;
    // Each case passes the checks before the one it is named for. The bundled case puts a
    // deletable id first, which shows that nothing is marked or removed until the whole list has
    // been accepted.
    std::vector<Case> cases = {
        { "empty", project, {}, "", "Choose a saved snapshot." },
        { "unknown project", "disk-project-nope", { capture_id }, "", "Unknown project" },
        { "no prefix", project, { key }, "", "Unknown stored energy snapshot" },
        { "unknown id", project, { "disk-item-energy-capture-2026-05-01T00-00-00Z" }, "",
            "Unknown stored energy snapshot" },
        { "country item", project, { country_id("DE") }, "", "Unknown stored energy snapshot" },
        { "edit not an object", project, { "disk-item-energy-capture-" + other_key }, "",
            "Unknown stored energy snapshot" },
        { "open", project, { capture_id }, capture_id, "Open a different snapshot before deleting this one." },
        { "bundled", project, { capture_id, bundled_id }, "",
            "Ampora keeps the bundled snapshot for offline startup." },
    };
    std::string bytes = read_file(index_path());
    for (const auto& c : cases) {
        auto result = m_folder.library().delete_captures(c.project, c.ids, c.open, bundled_id);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().message, c.expected) << c.name;
        EXPECT_EQ(read_file(index_path()), bytes) << c.name;
        EXPECT_TRUE(fs::exists(capture_dir() / "Europe.json")) << c.name;
    }
}

TEST_F(CaptureDeletion, AReplacedFileStopsTheDeletionBeforeAnyChange)
{
    std::string bytes = read_file(index_path());
    fs::remove(capture_dir() / "DE.json");
    // The bytes are the same as before, but it is a new file with a new identity, and that alone
    // stops the deletion. The marks made so far were on a copy of the index that is never saved.
    write_file(capture_dir() / "DE.json", country("DE"));
    auto result = remove({ capture_id });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "The snapshot changed. Refresh Snapshots and try again.");
    EXPECT_EQ(read_file(index_path()), bytes);
}

TEST_F(CaptureDeletion, AnInterruptedRemovalIsFinishedByTheNextOpen)
{
    {
        // The index write succeeds; every file removal after it fails.
        ScopedIoFaults faults(ScopedIoFaults::failing(IoStep::Rename, EIO, 1));
        auto result = remove({ capture_id });
        // Success here means the marks and records were saved; files that could not be removed
        // stay recorded for later.
        ASSERT_TRUE(result.has_value()) << result.error().message;
    }
    EXPECT_TRUE(fs::exists(capture_dir() / "Europe.json"));
    Index pending = index();
    // Europe.json, its day index, DE.json and FR.json. The item entries are already gone from the
    // index while the files still exist.
    EXPECT_EQ(pending.capture_removals.size(), 4u);
    EXPECT_FALSE(pending.entries.contains(capture_id));

    m_folder.snapshot();
    EXPECT_FALSE(fs::exists(capture_dir()));
    EXPECT_TRUE(index().capture_removals.empty());
}

TEST_F(CaptureDeletion, EveryInterruptedStepIsFinishedByTheNextOpen)
{
    // A library of its own for each point of interruption.
    struct Fresh : CaptureDeletion {
        // The base class leaves TestBody pure virtual, so it needs a body before a fixture can be
        // created by hand. The set-up is in the constructor and so runs without the test runner;
        // the using lines make protected members reachable from the loop.
        void TestBody() override { }
        using CaptureDeletion::capture_dir;
        using CaptureDeletion::index;
        using CaptureDeletion::m_folder;
        using CaptureDeletion::remove;
    };
    // The index write is the first rename; each later one moves one file aside for removal.
    for (int done = 1; done <= 4; ++done) {
        Fresh fresh;
        {
            // `done` is the number of renames that succeed. With 3, the index write and two files
            // moved aside go through, and the next rename fails.
            ScopedIoFaults faults(ScopedIoFaults::failing(IoStep::Rename, EIO, done));
            // The answer may be the failure of the index write that drops finished records.
            (void)fresh.remove({ capture_id });
        }
        // The faults ended with the block above, so this open can finish the work.
        fresh.m_folder.snapshot();
        EXPECT_FALSE(fs::exists(fresh.capture_dir())) << done;
        EXPECT_TRUE(fresh.index().capture_removals.empty()) << done;
    }
}

TEST_F(CaptureDeletion, ALinkInPlaceOfACaptureFileIsNotFollowed)
{
    // A rename keeps the file's identity, so following the link would lead to the very file the
    // index recorded. The deletion must fail because the entry is a link.
    fs::rename(capture_dir() / "DE.json", m_energy / "Sources/DE-moved.json");
    fs::create_symlink(m_energy / "Sources/DE-moved.json", capture_dir() / "DE.json");
    std::string bytes = read_file(index_path());
    EXPECT_FALSE(remove({ capture_id }).has_value());
    EXPECT_EQ(read_file(index_path()), bytes);
    EXPECT_TRUE(fs::exists(m_energy / "Sources/DE-moved.json"));
    EXPECT_TRUE(fs::exists(capture_dir() / "Europe.json"));
}

TEST_F(CaptureDeletion, AFailedIndexWriteChangesNothing)
{
    std::string bytes = read_file(index_path());
    {
        // Fails the index write itself, which comes before the first file removal, so both the
        // index and the files must be as they were.
        ScopedIoFaults faults(ScopedIoFaults::failing(IoStep::Fsync, EIO));
        EXPECT_FALSE(remove({ capture_id }).has_value());
    }
    EXPECT_EQ(read_file(index_path()), bytes);
    EXPECT_TRUE(fs::exists(capture_dir() / "Europe.json"));
    EXPECT_TRUE(fs::exists(capture_dir() / (".history-days-v1-" + capture_id + ".json")));
}

TEST_F(CaptureDeletion, ArchiveSetsAndClearsTheMarkAndRefusesUnknownIds)
{
    auto& library = m_folder.library();
    ASSERT_TRUE(library.archive_captures(m_project, { capture_id }, true).has_value());
    EXPECT_EQ(*index().entries.at(capture_id).edit, Value({ { "energyArchived", true } }));

    std::string bytes = read_file(index_path());
    // The first id is valid and its mark would change from true to false; the country id then
    // refuses the call, and the unchanged bytes show that the first change was not saved.
    auto refused = library.archive_captures(m_project, { capture_id, country_id("DE") }, false);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "Unknown stored energy snapshot");
    EXPECT_EQ(read_file(index_path()), bytes);

    ASSERT_TRUE(library.archive_captures(m_project, {}, false).has_value());
    ASSERT_TRUE(library.archive_captures(m_project, { capture_id }, false).has_value());
    // Clearing stores false rather than taking the mark out.
    EXPECT_EQ(*index().entries.at(capture_id).edit, Value({ { "energyArchived", false } }));
    // The project is looked up before the empty list is accepted, so an unknown project is an
    // error even with no ids.
    EXPECT_EQ(library.archive_captures("disk-project-nope", {}, true).error().message, "Unknown project");
}

// `file` is the name the capture claims for the bytes, not the name on disk, and `generated` is
// the expected answer.
struct GeneratedCase {
    std::string name;
    std::string bytes;
    std::string file;
    bool generated;
};

// A case prints as its name, so a failure names the case rather than dumping its bytes.
void PrintTo(const GeneratedCase& generated_case, std::ostream* out) { *out << generated_case.name; }

class GeneratedFile : public ::testing::TestWithParam<GeneratedCase> { };

TEST_P(GeneratedFile, ClaimsTheCaptureItNames)
{
    testing::TempFolder temp;
    write_file(temp.path() / "file.json", GetParam().bytes);
    auto folder = **files::Dir::root(temp.path(), files::Create::No);
    auto file = *folder.file("file.json");
    // Path and id are left empty, so the answer has to come from the opened file, the claimed name
    // and the key.
    capture_deletion::CaptureFile capture { GetParam().file, "", "", key };
    EXPECT_EQ(capture_deletion::generated_file(file, capture), GetParam().generated);
}

// Apart from the first two, each case breaks one condition: a time one second off, a requested day
// under a key without one, a repeated capturedAt, or text after the object, for example.
INSTANTIATE_TEST_SUITE_P(Headers, GeneratedFile,
    ::testing::Values(GeneratedCase { "offset", europe(), "Europe.json", true },
        GeneratedCase { "country", country("DE"), "DE.json", true },
        GeneratedCase { "other country", country("DE"), "FR.json", false },
        GeneratedCase { "no country for a country name", europe(), "DE.json", false },
        GeneratedCase {
            "country without code", R"({"capturedAt":"2026-03-01T06:30:00Z","country":{}})", "DE.json", false },
        GeneratedCase { "other time", europe("2026-03-01T06:30:01Z"), "Europe.json", false },
        GeneratedCase { "requested day", R"({"requestedDay":"2026-02-27","capturedAt":"2026-03-01T06:30:00Z"})",
            "Europe.json", false },
        GeneratedCase { "trailing text", europe() + " x", "Europe.json", false },
        GeneratedCase { "twice", R"({"capturedAt":"2026-03-01T06:30:00Z","capturedAt":"2026-03-01T06:30:00Z"})",
            "Europe.json", false },
        GeneratedCase { "number", R"({"capturedAt":5})", "Europe.json", false },
        GeneratedCase { "not an object", R"(["2026-03-01T06:30:00Z"])", "Europe.json", false },
        GeneratedCase { "missing time", R"({"zones":[]})", "Europe.json", false },
        GeneratedCase { "broken", R"({"capturedAt":"2026-03-01T06:30:00Z",)", "Europe.json", false }),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so the spaces
        // have to go.
        std::ranges::replace(name, ' ', '_');
        return name;
    });

}
}
