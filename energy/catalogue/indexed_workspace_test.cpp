// The page's workspace chosen from the index: the same answer as choosing from a snapshot of the
// whole library, and only the captures the choice reads are touched.
#include "energy/catalogue/indexed_workspace.h"

#include "energy/catalogue/bundled_snapshot.h"
#include "energy/catalogue/capture_key.h"
#include "energy/catalogue/day_request.h"
#include "tests/support/energy_library.h"
#include "tests/support/opened_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <sys/stat.h>

namespace quillon_lib::library::energy {
namespace {

namespace fs = std::filesystem;
namespace snap = energy_snapshot;
using library::testing::copy_folder_in_place;
using testing::capture;
using testing::EnergyLibrary;

std::string id_of(const std::string& key) { return std::string(capture_item_prefix) + key; }

const std::string at6 = "2026-12-03T06-00-00.000000000Z";
const std::string at7 = "2026-12-03T07-00-00.000000000Z";
const std::string at8 = "2026-12-03T08-00-00.000000000Z";

snap::EnergySnapshot with_board(const char* at) { return capture(at, std::nullopt, "2026-12-02"); }

// An energy library and the two ways of choosing its workspace.
class Choosing {
public:
    // The reply's text, or the sentence of its failure.
    static std::string answer(const ampora::Result<Workspace>& workspace)
    {
        return workspace ? workspace->json_text() : "failed: " + workspace.error().message;
    }

    std::string from_index() { return answer(library_workspace(energy_library.library(), {})); }

    std::string from_whole_library()
    {
        return answer(workspace_in_project(
            energy_library.library(), energy_library.project(), energy_library.snapshot(), std::nullopt, {}));
    }

    void store(const snap::EnergySnapshot& capture, std::optional<std::string> project = std::nullopt)
    {
        ASSERT_TRUE(add_capture(energy_library.library(), project.value_or(energy_library.project()),
            energy_library.snapshot(), capture, ChatRow::Without, {}));
    }

    void archive(const std::string& id)
    {
        ASSERT_TRUE(energy_library.library().archive_captures(energy_library.project(), { id }, true));
    }

    fs::path capture_folder(const std::string& key) const { return energy_library.folder() / "Sources/Captures" / key; }

    EnergyLibrary energy_library;
};

struct Case {
    std::string name;
    std::function<void(Choosing&)> arrange;
    // The capture shown, or the start of the failure's sentence.
    std::string expected;
};

TEST(IndexedWorkspace, ChoosesAsFromTheWholeLibrary)
{
    const std::vector<Case> cases {
        { "no capture yet: the built-in one, stored", [](Choosing&) {}, bundled_id::ID() },
        { "the built-in capture alone", [](Choosing& c) { c.from_index(); }, bundled_id::ID() },
        { "the newest capture with a board",
            [](Choosing& c) {
                c.from_index();
                c.store(with_board("2026-12-03T06:00:00Z"));
                c.store(with_board("2026-12-03T07:00:00Z"));
            },
            id_of(at7) },
        { "a newer capture without a board gives way to the built-in one",
            [](Choosing& c) {
                c.from_index();
                c.store(capture("2026-12-03T06:00:00Z"));
            },
            bundled_id::ID() },
        { "unless the built-in one is archived",
            [](Choosing& c) {
                c.from_index();
                c.store(capture("2026-12-03T06:00:00Z"));
                c.archive(bundled_id::ID());
            },
            id_of(at6) },
        { "archived newer captures: the newest not archived",
            [](Choosing& c) {
                c.from_index();
                for (const char* at : { "2026-12-03T06:00:00Z", "2026-12-03T07:00:00Z", "2026-12-03T08:00:00Z" })
                    c.store(with_board(at));
                c.archive(id_of(at8));
                c.archive(id_of(at7));
            },
            id_of(at6) },
        { "every latest capture archived: the newest",
            [](Choosing& c) {
                c.from_index();
                c.store(with_board("2026-12-03T06:00:00Z"));
                c.store(with_board("2026-12-03T07:00:00Z"));
                for (const auto& id : { bundled_id::ID(), id_of(at6), id_of(at7) })
                    c.archive(id);
            },
            id_of(at7) },
        { "dated and deleted captures are never chosen",
            [](Choosing& c) {
                c.from_index();
                c.store(with_board("2026-12-03T06:00:00Z"));
                c.store(with_board("2026-12-03T07:00:00Z"));
                c.store(capture("2026-12-04T06:00:00Z", "2026-12-03", "2026-12-03"));
                ASSERT_TRUE(c.energy_library.library().delete_captures(
                    c.energy_library.project(), { id_of(at7) }, bundled_id::ID(), bundled_id::ID()));
            },
            id_of(at6) },
        { "an unreadable newest capture",
            [](Choosing& c) {
                c.from_index();
                c.store(with_board("2026-12-03T06:00:00Z"));
                // Damaged in place: the file is still the one the index names.
                std::ofstream(c.capture_folder(at6) / "Europe.json", std::ios::trunc) << "{\"";
            },
            "failed: The saved capture " + at6 + " cannot be read" },
        { "a country file gone behind the library's back",
            [](Choosing& c) {
                c.from_index();
                c.store(with_board("2026-12-03T06:00:00Z"));
                fs::remove(c.capture_folder(at6) / "FR.json");
            },
            "failed: The saved capture is missing France." },
        { "the newest capture gone behind the library's back",
            [](Choosing& c) {
                c.from_index();
                c.store(with_board("2026-12-03T06:00:00Z"));
                c.store(with_board("2026-12-03T07:00:00Z"));
                fs::remove_all(c.capture_folder(at7));
            },
            id_of(at6) },
        { "a newer capture in another project is not this project's",
            [](Choosing& c) {
                c.from_index();
                c.store(with_board("2026-12-03T06:00:00Z"));
                auto made = c.energy_library.library().create("Other work", "blue");
                ASSERT_TRUE(made) << made.error().message;
                auto other = std::ranges::find(made->projects, "Other work", &store::ProjectSummary::name);
                ASSERT_NE(other, made->projects.end());
                c.store(with_board("2026-12-03T07:00:00Z"), other->id);
            },
            id_of(at6) },
    };
    for (const auto& test : cases) {
        Choosing chooser;
        test.arrange(chooser);
        std::string indexed = chooser.from_index();
        EXPECT_EQ(indexed, chooser.from_whole_library()) << test.name;
        EXPECT_NE(indexed.find(test.expected), std::string::npos) << test.name << ": " << indexed.substr(0, 300);
    }
}

// Chooses the workspace while counting the folders opened: it shows `shown`, having opened every
// folder of `read` and none of `unread`.
void expect_opened(Choosing& chooser, const std::string& shown, const std::vector<std::string>& read,
    const std::vector<std::string>& unread)
{
    library::testing::OpenedNames opened;
    auto workspace = library_workspace(chooser.energy_library.library(), {});
    ASSERT_TRUE(workspace) << workspace.error().message;
    EXPECT_EQ(workspace->captureId, shown);
    for (const auto& key : unread)
        EXPECT_EQ(opened.count(key), 0u) << key;
    for (const auto& key : read)
        EXPECT_GT(opened.count(key), 0u) << key;
}

// Of the captures stored, only those the choice reads are opened: none of the older ones, however
// many there are, nor any dated one.
TEST(IndexedWorkspace, OpensOnlyTheCapturesTheChoiceReads)
{
    Choosing chooser;
    chooser.from_index();
    for (const char* at : { "2026-12-03T06:00:00Z", "2026-12-03T07:00:00Z", "2026-12-03T08:00:00Z" })
        chooser.store(capture(at, std::nullopt, "2026-12-02"));
    chooser.store(capture("2026-12-04T06:00:00Z", "2026-12-03", "2026-12-03"));
    const std::string dated = "day-2026-12-03-2026-12-04T06-00-00.000000000Z";
    const std::string bundled_key = bundled_id::ID().substr(capture_item_prefix.size());
    chooser.energy_library.snapshot();
    expect_opened(chooser, id_of(at8), { at8, bundled_key }, { at6, at7, dated });
    // The built-in capture standing in for a newest one without a board: that one is read too.
    chooser.store(capture("2026-12-03T09:00:00Z"));
    const std::string at9 = "2026-12-03T09-00-00.000000000Z";
    expect_opened(chooser, bundled_id::ID(), { at9 }, { at6, at7, at8, dated });
}

// A library of a few latest captures beside the built-in one, and one dated capture.
struct StoredDays {
    const std::string dated = "day-2026-12-03-2026-12-04T06-00-00.000000000Z";
    const std::string bundled_key = bundled_id::ID().substr(capture_item_prefix.size());

    explicit StoredDays(Choosing& chooser)
    {
        chooser.from_index();
        for (const char* at : { "2026-12-03T06:00:00Z", "2026-12-03T07:00:00Z", "2026-12-03T08:00:00Z" })
            chooser.store(with_board(at));
        chooser.store(capture("2026-12-04T06:00:00Z", "2026-12-03", "2026-12-03"));
        chooser.energy_library.snapshot();
    }

    std::vector<std::string> keys() const { return { at6, at7, at8, dated, bundled_key }; }
};

// A refresh finds the project and stores its capture from the indexes: of the captures, only the
// new one's folder is opened, where a walk opens them all. The answer is the one a whole snapshot
// gives.
TEST(IndexedWorkspace, ARefreshTouchesOnlyTheNewCapture)
{
    const std::vector<std::pair<snap::EnergySnapshot, std::string>> fresh {
        { with_board("2026-12-03T09:00:00Z"), "2026-12-03T09-00-00.000000000Z" },
        { capture("2026-12-05T06:00:00Z", "2026-12-04", "2026-12-04"),
            "day-2026-12-04-2026-12-05T06-00-00.000000000Z" },
    };
    for (const auto& [made, key] : fresh) {
        Choosing chooser;
        StoredDays days(chooser);
        std::optional<library::testing::OpenedNames> opened(std::in_place);
        auto& library = chooser.energy_library.library();
        auto project = energy_project_id(library);
        ASSERT_TRUE(project) << project.error().message;
        EXPECT_EQ(*project, chooser.energy_library.project());
        auto saved = save_requested_snapshot(library, *project, made, {});
        ASSERT_TRUE(saved) << saved.error().message;
        EXPECT_EQ(saved->captureId, id_of(key));
        EXPECT_GT(opened->count(key), 0u);
        for (const auto& other : days.keys())
            EXPECT_EQ(opened->count(other), 0u) << other;
        opened.reset();

        Choosing whole;
        StoredDays same(whole);
        auto expected = workspace_in_project(
            whole.energy_library.library(), whole.energy_library.project(), whole.energy_library.snapshot(), made, {});
        ASSERT_TRUE(expected) << expected.error().message;
        EXPECT_EQ(saved->captureId, expected->captureId);
        EXPECT_EQ(saved->countryItems, expected->countryItems);
        EXPECT_EQ(saved->capture_summary(), expected->capture_summary());
        EXPECT_EQ(chooser.from_index(), Choosing::answer(library_workspace(library, {})));
    }
}

// A library without its built-in capture or chat, as one seeded from elsewhere: the page's
// workspace stores them from the indexes and chooses as a whole snapshot would. Of the captures,
// only the first (whose project it is) and the one shown are opened.
TEST(IndexedWorkspace, AMissingBuiltInCaptureIsStoredWithoutAWalk)
{
    Choosing chooser;
    Choosing whole;
    for (Choosing* each : { &chooser, &whole }) {
        for (const char* at : { "2026-12-03T06:00:00Z", "2026-12-03T07:00:00Z", "2026-12-03T08:00:00Z" })
            each->store(with_board(at));
        each->energy_library.snapshot();
    }
    std::optional<library::testing::OpenedNames> opened(std::in_place);
    auto workspace = library_workspace(chooser.energy_library.library(), {});
    ASSERT_TRUE(workspace) << workspace.error().message;
    EXPECT_EQ(workspace->captureId, id_of(at8));
    EXPECT_EQ(opened->count(at7), 0u);
    opened.reset();
    auto expected = whole.from_whole_library();
    EXPECT_NE(expected.find(id_of(at8)), std::string::npos);
    EXPECT_TRUE(chooser.energy_library.snapshot().paths.contains(bundled_id::ID()));
    EXPECT_TRUE(chooser.energy_library.snapshot().paths.contains(std::string(chat_item_id)));
}

// A library of dated captures alone copied byte for byte, as a restore from backup leaves it: no
// identity the index holds is a file's any more, yet the project is found from the indexes, the
// built-in capture stored there and the workspace chosen as a whole snapshot chooses it, with no
// capture opened but the first, whose project it is.
TEST(IndexedWorkspace, ARestoredLibraryFindsItsProjectWithoutAWalk)
{
    Choosing chooser;
    std::vector<std::string> keys;
    for (const auto& [day, at] : { std::pair { "2026-12-01", "2026-12-02T06:00:00Z" },
             std::pair { "2026-12-02", "2026-12-03T06:00:00Z" }, std::pair { "2026-12-03", "2026-12-04T06:00:00Z" } }) {
        auto dated = capture(at, day, day);
        keys.push_back(capture_key(dated).value());
        chooser.store(dated);
    }
    chooser.energy_library.snapshot();
    copy_folder_in_place(chooser.energy_library.library_folder().root());
    std::optional<library::testing::OpenedNames> opened(std::in_place);
    auto workspace = library_workspace(chooser.energy_library.library(), {});
    ASSERT_TRUE(workspace) << workspace.error().message;
    EXPECT_EQ(workspace->captureId, bundled_id::ID());
    EXPECT_EQ(opened->count(keys[1]), 0u);
    EXPECT_EQ(opened->count(keys[2]), 0u);
    opened.reset();
    EXPECT_EQ(Choosing::answer(workspace), chooser.from_whole_library());
}

// The kept listing's file in the cache folder, as its inode: a listing written again replaces it.
ino_t kept_listing_inode(store::Library& library, const fs::path& cache)
{
    library.wait_for_kept_listing();
    struct stat status { };
    const fs::path file = cache / "library-listings" / store::kept_listing_name(library.root());
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A restored library that has its chat and built-in capture: the shown capture's files are new to
// the index too, so the workspace lists the library once, as library_info lists it, and chooses
// from the indexes that listing brought up to date. The library_info after is that listing while
// the folders are as they were, not one written again, and what a walk finds once a project's
// folder was replaced in between.
TEST(IndexedWorkspace, ARestoredLibraryIsListedOnceForTheWorkspaceAndTheListingAfter)
{
    for (bool replaced : { false, true }) {
        Choosing chooser;
        chooser.from_index();
        chooser.store(with_board("2026-12-03T06:00:00Z"));
        chooser.store(with_board("2026-12-03T07:00:00Z"));
        auto& library = chooser.energy_library.library();
        const fs::path root = chooser.energy_library.library_folder().root();
        ASSERT_TRUE(library.create("Other work", "blue"));
        library::testing::write_file(root / "Other work/Deliverables/note.md", "# Note");
        chooser.energy_library.snapshot();
        copy_folder_in_place(root);
        library::testing::TempFolder cache;
        library.keep_listing_in(cache.path());

        auto workspace = library_workspace(library, {});
        ASSERT_TRUE(workspace) << workspace.error().message;
        EXPECT_EQ(workspace->captureId, id_of(at7));
        const ino_t kept = kept_listing_inode(library, cache.path());
        EXPECT_NE(kept, 0u) << "the workspace's listing is kept";
        if (replaced) {
            copy_folder_in_place(root / "Other work");
            library::testing::write_file(root / "Other work/Deliverables/later.md", "# Later");
        }
        auto listed = library.snapshot_text();
        ASSERT_TRUE(listed) << listed.error().message;
        EXPECT_EQ(**listed, library::testing::whole_snapshot_text(root)) << replaced;
        EXPECT_EQ(kept_listing_inode(library, cache.path()) == kept, !replaced) << replaced;
        EXPECT_EQ(Choosing::answer(workspace), chooser.from_whole_library()) << replaced;
    }
}

}
}
