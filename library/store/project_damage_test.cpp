// Tests of one project's damaged files, in every form damage takes on a person's machine: only that
// project is kept from the listing, with a sentence naming the file, and the other projects and the
// captures keep working, also after a restart. A file of another version is never touched.
#include "library/store/library.h"

#include "tests/support/library_folder.h"
#include "tests/support/permissions_honoured.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using testing::item_at;
using testing::LibraryFolder;
using testing::read_file;
using testing::write_file;

enum class Form { CutShort, Emptied, Zeroed, OtherVersion, OtherVersionWithoutEntries, Folder, Link, Unreadable };
enum class Outcome { ReadAgain, Unavailable };

struct Damage {
    const char* name;
    // A file of ".pellam/nightly", or a subfolder of the project.
    const char* file;
    Form form;
    Outcome outcome;
};

const std::string capture_key = "2026-03-02T06-00-00.000000000Z";

class ProjectDamage : public ::testing::TestWithParam<Damage> {
protected:
    void SetUp() override
    {
        write_file(m_alpha / "Sources/notes.md", "notes");
        write_file(m_beta / "Sources/plan.md", "plan");
        write_file(m_beta / "Sources/Captures" / capture_key / "Europe.json", "{}");
        auto before = m_folder.snapshot();
        m_alpha_id = std::ranges::find(before.projects, "Alpha", &ProjectSummary::name)->id;
        m_beta_id = std::ranges::find(before.projects, "Beta", &ProjectSummary::name)->id;
        m_plan = item_at(before, "Sources/plan.md");
    }

    // Damages Alpha's file as the row says; answers the bytes it then holds, when it is a file.
    std::optional<std::string> damage(const Damage& row)
    {
        fs::path nightly = m_alpha / ".pellam/nightly";
        fs::path target = std::string(row.file) == "subfolder" ? m_alpha / "Sources/Private" : nightly / row.file;
        const bool journal = std::string(row.file) == "pending.json";
        std::string index_text = read_file(nightly / "index.json");
        // A journal as a crash would leave it: nothing staged, the index it was to write.
        std::string whole = journal ? "{\n  \"writes\": [],\n  \"index\": " + index_text + "\n}" : index_text;
        std::string text;
        switch (row.form) {
        case Form::CutShort:
            text = journal ? R"({"writes":[{"path":"Sources/x.bin","stage":".content-1234)"
                           : whole.substr(0, whole.size() / 2);
            break;
        case Form::Emptied:
            break;
        case Form::Zeroed:
            text.assign(whole.size(), '\0');
            break;
        case Form::OtherVersion: {
            auto value = ampora::json::read(index_text).value();
            value["version"] = 2;
            text = journal ? Value { { "writes", Value::array() }, { "index", value } }.dump(2) : value.dump(2);
            break;
        }
        case Form::OtherVersionWithoutEntries:
            text = R"({"version": 2, "id": ")" + m_alpha_id + R"(", "color": "green", "items": []})";
            break;
        case Form::Folder:
            fs::remove(target);
            fs::create_directories(target / "inside");
            return std::nullopt;
        case Form::Link:
            write_file(m_folder.root().parent_path() / "elsewhere.json", whole);
            fs::remove(target);
            fs::create_symlink(m_folder.root().parent_path() / "elsewhere.json", target);
            return std::nullopt;
        case Form::Unreadable:
            if (std::string(row.file) == "subfolder") {
                write_file(target / "secret.md", "secret");
                ::chmod(target.c_str(), 0);
                return std::nullopt;
            }
            write_file(target, whole);
            ::chmod(target.c_str(), 0);
            return whole;
        }
        write_file(target, text);
        return text;
    }

    // The commands that must keep working whatever is wrong with Alpha, on this library object.
    void expect_others_work(Library& library, const Damage& row)
    {
        auto snapshot = library.snapshot();
        ASSERT_TRUE(snapshot) << snapshot.error().message;
        EXPECT_EQ(item_at(*snapshot, "Sources/plan.md"), m_plan);
        EXPECT_EQ(item_at(*snapshot, "Sources/Captures/" + capture_key + "/Europe.json"),
            "disk-item-energy-capture-" + capture_key);
        const bool listed
            = std::ranges::find(snapshot->projects, "Alpha", &ProjectSummary::name) != snapshot->projects.end();
        EXPECT_EQ(listed, row.outcome == Outcome::ReadAgain);
        if (row.outcome == Outcome::Unavailable) {
            ASSERT_TRUE(snapshot->issues.contains(unavailable_key("Alpha")));
            const std::string& sentence = snapshot->issues.at(unavailable_key("Alpha"));
            const std::string named = std::string(row.file) == "subfolder"
                ? "Sources/Private"
                : std::string("Alpha/.pellam/nightly/") + row.file;
            EXPECT_NE(sentence.find(named), std::string::npos) << sentence;
            // The damaged project's own commands say the same; one whose index opens is only kept
            // from the listing, which walks its folders.
            if (std::string(row.file) == "subfolder")
                return expect_listing_works(library);
            auto alpha = library.project(m_alpha_id);
            ASSERT_FALSE(alpha);
            EXPECT_NE(alpha.error().message.find(named), std::string::npos) << alpha.error().message;
        }
        expect_listing_works(library);
    }

    // The page's listing, a change and a read in another project, and the capture's archive mark.
    void expect_listing_works(Library& library)
    {
        auto text = library.snapshot_text();
        ASSERT_TRUE(text) << text.error().message;
        auto listing = ampora::json::read(**text);
        ASSERT_TRUE(listing) << listing.error().message;
        EXPECT_EQ(item_at(*listing, "Sources/plan.md"), m_plan);
        auto patched = library.patch(m_plan, Value { { "title", "Plan B" } }, std::nullopt);
        ASSERT_TRUE(patched) << patched.error().message;
        auto original = library.original(m_plan);
        ASSERT_TRUE(original) << original.error().message;
        auto archived = library.archive_captures(m_beta_id, { "disk-item-energy-capture-" + capture_key }, true);
        ASSERT_TRUE(archived) << archived.error().message;
    }

    LibraryFolder m_folder;
    fs::path m_alpha = m_folder.add_project("Alpha");
    fs::path m_beta = m_folder.add_project("Beta");
    std::string m_alpha_id;
    std::string m_beta_id;
    std::string m_plan;
};

TEST_P(ProjectDamage, KeepsItsOwnProjectAloneFromTheListing)
{
    const Damage& row = GetParam();
    quillon_lib::testing::PermissionsHonoured permissions;
    if (row.form == Form::Unreadable && !permissions.honoured())
        GTEST_SKIP() << "running as root without the capabilities to set aside";
    const auto damaged = damage(row);

    expect_others_work(m_folder.library(), row);
    // A restart reads the same, and so does a listing after it.
    Library restarted(m_folder.root());
    expect_others_work(restarted, row);

    fs::path nightly = m_alpha / ".pellam/nightly";
    bool set_aside = false;
    for (const auto& entry : fs::directory_iterator(nightly))
        set_aside |= entry.path().filename().string().starts_with("index.damaged-");
    EXPECT_EQ(set_aside, row.outcome == Outcome::ReadAgain);
    // What was not set aside is left byte for byte as it was.
    fs::path target = nightly / row.file;
    if (damaged && row.outcome == Outcome::Unavailable) {
        ::chmod(target.c_str(), 0600);
        EXPECT_EQ(read_file(target), *damaged);
    }
    if (std::string(row.file) == "subfolder")
        ::chmod((m_alpha / "Sources/Private").c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(EveryForm, ProjectDamage,
    ::testing::Values(Damage { "index_cut_short", "index.json", Form::CutShort, Outcome::ReadAgain },
        Damage { "index_emptied", "index.json", Form::Emptied, Outcome::ReadAgain },
        Damage { "index_zeroed", "index.json", Form::Zeroed, Outcome::ReadAgain },
        Damage { "index_other_version", "index.json", Form::OtherVersion, Outcome::Unavailable },
        Damage { "index_other_version_without_entries", "index.json", Form::OtherVersionWithoutEntries,
            Outcome::Unavailable },
        Damage { "index_folder", "index.json", Form::Folder, Outcome::Unavailable },
        Damage { "index_link", "index.json", Form::Link, Outcome::Unavailable },
        Damage { "index_unreadable", "index.json", Form::Unreadable, Outcome::Unavailable },
        Damage { "journal_cut_short", "pending.json", Form::CutShort, Outcome::Unavailable },
        Damage { "journal_emptied", "pending.json", Form::Emptied, Outcome::Unavailable },
        Damage { "journal_zeroed", "pending.json", Form::Zeroed, Outcome::Unavailable },
        Damage { "journal_other_version", "pending.json", Form::OtherVersion, Outcome::Unavailable },
        Damage { "journal_folder", "pending.json", Form::Folder, Outcome::Unavailable },
        Damage { "journal_link", "pending.json", Form::Link, Outcome::Unavailable },
        Damage { "journal_unreadable", "pending.json", Form::Unreadable, Outcome::Unavailable },
        Damage { "subfolder_unreadable", "subfolder", Form::Unreadable, Outcome::Unavailable }),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}
}
