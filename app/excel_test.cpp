#include "app/excel.h"

#include "library/files/io_seam.h"
#include "platform/runtime/block_on.h"
#include "tests/fakes/fake_dialogs.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

using namespace quillon_lib::excel;
using quillon_lib::library::files::IoStep;
using quillon_lib::library::files::ScopedIoFaults;
using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;
namespace fs = std::filesystem;

namespace {

const std::string workbook = std::string("PK\x03\x04", 4) + "workbook body";

ampora::shell::InvokeBody raw(std::string bytes, std::optional<std::string> name = std::nullopt)
{
    ampora::shell::InvokeBody body;
    body.body = ampora::shell::Bytes { std::move(bytes) };
    if (name)
        body.headers["x-workbook-name"] = *name;
    return body;
}

class WorkbookCopy : public ::testing::Test {
protected:
    TempFolder temp;
    std::shared_ptr<ampora::fakes::FakeDialogs> dialogs = std::make_shared<ampora::fakes::FakeDialogs>();

    std::string save(const ampora::shell::InvokeBody& request)
    {
        auto saved = ampora::runtime::block_on(save_excel_copy(request, dialogs));
        return saved ? "null" : saved.error().message;
    }

    // Everything in the folder, so a test sees that no temporary file was left.
    std::vector<std::string> entries()
    {
        std::vector<std::string> names;
        for (auto& entry : fs::directory_iterator(temp.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}

TEST(WorkbookName, SuggestedNamesFromTheHeader)
{
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        { std::nullopt, "Workbook.xlsx" },
        { "", "Workbook.xlsx" },
        { "Q3%20prices.xlsx", "Q3 prices.xlsx" },
        { "Prices.XLSX", "Prices.XLSX" },
        { "%C3%A9t%C3%A9.xlsx", "\xC3\xA9t\xC3\xA9.xlsx" },
        { "100%zz.xlsx", "100%zz.xlsx" },
        { "prices.csv", "Workbook.xlsx" },
        { "a/b.xlsx", "Workbook.xlsx" },
        { "a%2Fb.xlsx", "Workbook.xlsx" },
        { "a%5Cb.xlsx", "Workbook.xlsx" },
        { "caf\xC3\xA9.xlsx", "Workbook.xlsx" },
        { "%FF.xlsx", "Workbook.xlsx" },
        { "%C0%AF.xlsx", "Workbook.xlsx" },
        { "line%0Abreak.xlsx", "Workbook.xlsx" },
        { "nul%00.xlsx", "Workbook.xlsx" },
        { "tab\there.xlsx", "Workbook.xlsx" },
    };
    for (auto& [header, expected] : cases)
        EXPECT_EQ(suggested_name(header), expected) << header.value_or("(none)");
}

TEST(WorkbookName, TheChosenNameMustEndInXlsx)
{
    for (auto fits : { "/x/report.xlsx", "/x/R.XLSX", "/x/a.b.XlSx" })
        EXPECT_TRUE(chosen_name_fits(fits)) << fits;
    for (auto refused : { "/x/report", "/x/.xlsx", "/x/a.xlsxx", "/x/a.xls", "/x/", "/x/a.xlsx.csv" })
        EXPECT_FALSE(chosen_name_fits(refused)) << refused;
}

TEST_F(WorkbookCopy, BodyChecksComeBeforeAnyDialog)
{
    EXPECT_EQ(save(ampora::shell::InvokeBody {}), "Missing workbook bytes");
    EXPECT_EQ(save(raw("PK\x03")), "The exported workbook is invalid");
    EXPECT_EQ(save(raw("%PDF-1.7 not a zip")), "The exported workbook is invalid");
    EXPECT_TRUE(dialogs->saves().empty());
}

TEST_F(WorkbookCopy, TheDialogAndTheWrite)
{
    fs::path target = temp.path() / "Q3 prices.xlsx";
    write_file(target, "the old workbook");
    dialogs->answer_saves({ std::optional<fs::path>(target), std::optional<fs::path>(),
        std::optional<fs::path>(temp.path() / "report") });

    EXPECT_EQ(save(raw(workbook, "Q3%20prices.xlsx")), "null");
    ASSERT_EQ(dialogs->saves().size(), 1u);
    auto asked = dialogs->saves()[0];
    EXPECT_EQ(asked.title, "Save Excel copy");
    EXPECT_EQ(asked.suggested_name, "Q3 prices.xlsx");
    EXPECT_EQ(asked.filter_name, "Excel workbook");
    EXPECT_EQ(asked.extensions, std::vector<std::string> { "xlsx" });
    EXPECT_EQ(read_file(target), workbook);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0600));

    // Cancelled, then a name without the extension: nothing is written either time.
    EXPECT_EQ(save(raw(std::string("PK\x03\x04", 4) + "second")), "null");
    EXPECT_EQ(save(raw(std::string("PK\x03\x04", 4) + "third")), "Choose a filename ending in .xlsx");
    EXPECT_EQ(dialogs->saves()[1].suggested_name, "Workbook.xlsx");
    EXPECT_EQ(read_file(target), workbook);
    EXPECT_EQ(entries(), std::vector<std::string> { "Q3 prices.xlsx" });

    auto headless
        = ampora::runtime::block_on(save_excel_copy(raw(workbook), std::make_shared<ampora::shell::HeadlessDialogs>()));
    ASSERT_FALSE(headless);
    EXPECT_EQ(headless.error().message, "The save dialog cannot be shown because Ampora is running without windows.");
}

TEST_F(WorkbookCopy, AFailedWriteLeavesTheTargetAndNoTemporary)
{
    fs::path target = temp.path() / "kept.xlsx";
    write_file(target, "the old workbook");
    struct Case {
        const char* what;
        quillon_lib::library::files::IoFaultHook hook;
        std::string starts;
    };
    const Case cases[] = {
        { "disk full", ScopedIoFaults::failing(IoStep::Write, ENOSPC),
            "No space left on device (os error 28) at path \"" + temp.path().string() + "/.tmp" },
        { "short write",
            [](IoStep step, std::string_view) {
                return step == IoStep::Write ? quillon_lib::library::files::IoFault::short_write(0)
                                             : quillon_lib::library::files::IoFault::none();
            },
            "failed to write whole buffer at path" },
        { "flush", ScopedIoFaults::failing(IoStep::Fsync, EIO), "Input/output error (os error 5)" },
        { "rename", ScopedIoFaults::failing(IoStep::Rename, EACCES), "Permission denied (os error 13)" },
    };
    for (auto& c : cases) {
        ScopedIoFaults faults(c.hook);
        auto written = write_copy(target, workbook);
        ASSERT_FALSE(written) << c.what;
        EXPECT_TRUE(written.error().message.starts_with(c.starts)) << c.what << ": " << written.error().message;
        EXPECT_EQ(read_file(target), "the old workbook") << c.what;
        EXPECT_EQ(entries(), std::vector<std::string> { "kept.xlsx" }) << c.what;
    }
    EXPECT_EQ(write_copy(temp.path() / "missing" / "a.xlsx", workbook).error().message,
        "No such file or directory (os error 2)");
    EXPECT_TRUE(write_copy(target, workbook));
    EXPECT_EQ(read_file(target), workbook);
}
