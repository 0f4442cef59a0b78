// Tests of where the program finds its companion, beside it or where an install put it, and of what it passes on.
#include "energy/sources/companion.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace quillon_lib::energy_snapshot {
namespace {

namespace fs = std::filesystem;
using library::testing::TempFolder;
using library::testing::write_program;

enum class Placed { Nowhere, Runnable, NotRunnable };

struct LayoutCase {
    const char* name;
    Placed beside;
    Placed installed;
    const char* expected;
};

void place(const fs::path& path, Placed how)
{
    if (how == Placed::Nowhere)
        return;
    write_program(path, "#!/bin/sh\n");
    if (how == Placed::NotRunnable)
        ::chmod(path.c_str(), 0644);
}

class CompanionPlace : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(CompanionPlace, IsBesideTheProgramElseUnderTheInstalledLibexec)
{
    const LayoutCase& layout = GetParam();
    TempFolder prefix;
    fs::path program = prefix.path() / "bin" / "ampora";
    write_program(program, "#!/bin/sh\n");
    place(prefix.path() / "bin" / "energy-provider", layout.beside);
    place(prefix.path() / "libexec" / "ampora" / "energy-provider", layout.installed);
    EXPECT_EQ(companion_of(program), prefix.path() / layout.expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CompanionPlace,
    ::testing::Values(LayoutCase { "BuildTree", Placed::Runnable, Placed::Nowhere, "bin/energy-provider" },
        LayoutCase { "Installed", Placed::Nowhere, Placed::Runnable, "libexec/ampora/energy-provider" },
        LayoutCase { "BothBesideFirst", Placed::Runnable, Placed::Runnable, "bin/energy-provider" },
        LayoutCase { "StrayFileBeside", Placed::NotRunnable, Placed::Runnable, "libexec/ampora/energy-provider" },
        LayoutCase { "InstalledNotRunnable", Placed::Nowhere, Placed::NotRunnable, "bin/energy-provider" },
        LayoutCase { "NeitherNamesBeside", Placed::Nowhere, Placed::Nowhere, "bin/energy-provider" }),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(Companion, TheDayRunBoundsSetOnTheProgramReachTheCompanion)
{
    // Read once per process, so in a fresh one with the variables set before the first use.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("AMPORA_ENTSOE_REQUEST_SECONDS", "2", 1);
            ::setenv("AMPORA_ENTSOE_RUN_SECONDS", "5", 1);
            ::setenv("AMPORA_ENTSOE_API_BASE", "http://127.0.0.1:9/api", 1);
            ::unsetenv("ENTSOE_API_KEY");
            const auto& passed = companion_environment();
            bool all = true;
            for (const char* wanted : { "AMPORA_ENTSOE_REQUEST_SECONDS=2", "AMPORA_ENTSOE_RUN_SECONDS=5",
                     "AMPORA_ENTSOE_API_BASE=http://127.0.0.1:9/api" })
                all = all && std::ranges::find(passed, wanted) != passed.end();
            std::exit(all && passed.size() == 3 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}
}
