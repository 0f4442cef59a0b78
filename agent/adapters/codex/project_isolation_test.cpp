// Tests of the untrusted-project settings.
#include "agent/adapters/codex/project_isolation.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

using namespace pellam_agent;
using quillon_lib::library::testing::TempFolder;
namespace fs = std::filesystem;

// Compares the produced setting and its TOML quoting as exact text. One test covers a folder that
// does not exist and a linked one, the other the characters that need escaping.
TEST(ProjectIsolation, TheWorkingFolderAndEveryFolderAboveItAreUntrusted)
{
    const std::string untrusted = R"(={trust_level="untrusted"})";
    // Nothing exists at this path, so resolving it adds no further names and the whole setting can
    // be compared, in the set's sorted order.
    EXPECT_EQ(codex::untrusted_project_args("/nowhere-i69/a b/./c/"),
        (std::vector<std::string> { "-c",
            "projects={\"/\"" + untrusted + ",\"/nowhere-i69\"" + untrusted + ",\"/nowhere-i69/a b\"" + untrusted
                + ",\"/nowhere-i69/a b/c\"" + untrusted + "}" }));

    // A linked folder is named both ways, since Codex may resolve it.
    TempFolder temp;
    // The temporary folder may itself be reached through a link, so the expected name starts from
    // its resolved form.
    auto real = fs::canonical(temp.path()) / "real";
    fs::create_directories(real);
    fs::create_symlink(real, temp.path() / "link");
    auto setting = codex::untrusted_project_args(temp.path() / "link").at(1);
    // The quotes around each name keep a parent from being matched inside the longer name of its
    // child.
    for (const auto& named : { temp.path() / "link", real, real.parent_path() })
        EXPECT_NE(setting.find(codex::toml_string(named.string()) + untrusted), std::string::npos) << named;
}

TEST(ProjectIsolation, NamesAreTomlStringsWhateverTheyHold)
{
    EXPECT_EQ(codex::toml_string("plain"), "\"plain\"");
    EXPECT_EQ(codex::toml_string("a\"b\\c"), R"("a\"b\\c")");
    // Control characters take the four-digit form even where TOML has a short one, such as \t.
    EXPECT_EQ(codex::toml_string("tab\tline\nbell\x7f"), R"("tab\u0009line\u000Abell\u007F")");
    EXPECT_EQ(codex::toml_string("caf\xc3\xa9 =}{,"), "\"caf\xc3\xa9 =}{,\"");
}
