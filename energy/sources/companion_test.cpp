// Tests of where the program finds its companion: beside it, or where an install put it.
#include "energy/sources/companion.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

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

}
}
