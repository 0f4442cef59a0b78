// Tests of program discovery with fake programs in a temporary home and a fake login shell.
#include "agent/programs/program_discovery.h"

#include "agent/programs/discovery_cache.h"
#include "platform/runtime/block_on.h"
#include "tests/support/temp_folder.h"

#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

using namespace pellam_agent;
using namespace pellam_agent::discover;
using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_program;
namespace fs = std::filesystem;

namespace {

// Runs discovery on small shell scripts written into a temporary folder, from the search for a
// program to the verdict on its version. The fixture prepares a home folder, a fake login shell
// and settings that point at both. A test writes its fake programs, changes m_settings where it
// needs to, and then blocks until discovery has an answer. Some tests skip that path and call the
// folder list, the fallback PATH, the executable check or the cache directly.
class ProgramDiscovery : public ::testing::Test {
protected:
    ProgramDiscovery()
    {
        // The login shell runs its script with the PATH it was given, as a person's shell would.
        write_program(shell_path(), "#!/bin/sh\nshift\nexec /bin/sh -c \"$1\"\n");
        // The home starts without any program, so a test that wants one in a standard folder has
        // to write it.
        fs::create_directories(home());
        // The API key is here only so that a later test can show it does not reach the version
        // run.
        m_settings.environment = { { "HOME", home().string() }, { "SHELL", shell_path().string() },
            { "PATH", shell_bin().string() + ":/usr/bin:/bin" }, { "OPENAI_API_KEY", "sk-openai" } };
        // Replaces the default fixed folders, so a program in the machine's real /usr/local/bin
        // cannot be found through them. The home folders keep their defaults, since they are
        // relative to the temporary home.
        m_settings.fixed_dirs = { brew(), m_temp.path() / "usr-local-bin" };
        // No device problem by default, so a Codex with the right version number is usable.
        m_settings.codex_admin_problem = [] { return std::optional<std::string>(); };
    }

    fs::path home() const { return m_temp.path() / "home"; }
    fs::path local_bin() const { return home() / ".local/bin"; }
    fs::path shell_path() const { return m_temp.path() / "login-shell"; }
    fs::path shell_bin() const { return m_temp.path() / "shell-bin"; }
    fs::path brew() const { return m_temp.path() / "linuxbrew-bin"; }
    // The PATH the fake login shell answers with. It must stay equal to the PATH in the
    // constructor, because the expected values are built from it.
    std::string shell_path_env() const { return shell_bin().string() + ":/usr/bin:/bin"; }

    // A program that answers "--version" with `version_output` and exits with `exit_code`.
    static void fake(const fs::path& program, const std::string& version_output, int exit_code = 0)
    {
        // The output sits between single quotes in the script, so it must contain none itself.
        // printf adds no line end, which leaves each test in charge of the exact bytes.
        write_program(
            program, "#!/bin/sh\nprintf '%s' '" + version_output + "'\nexit " + std::to_string(exit_code) + "\n");
    }

    // Reads m_settings at the time of the call, so changes to the settings have to come first.
    Discovery run(Harness program = Harness::Claude)
    {
        return ampora::runtime::block_on(discover::discover(m_settings, program));
    }

    TempFolder m_temp;
    // Googletest builds a new fixture for each test, so settings changed in one test do not carry
    // over to the next.
    Settings m_settings;
};

}

TEST_F(ProgramDiscovery, AStandardFolderWinsOverTheLoginShellsAnswer)
{
    // The blank first line, the padding and the extra last line are deliberate: the version is
    // expected to be the first line with text, trimmed.
    fake(local_bin() / "claude", "\n  2.1.340 (Claude Code)  \nmore\n");
    fake(shell_bin() / "claude", "2.1.340 (Claude Code)\n");
    Discovery found = run();
    EXPECT_EQ(found.path, local_bin() / "claude");
    EXPECT_EQ(found.version, "2.1.340 (Claude Code)");
    EXPECT_EQ(found.problem, std::nullopt);
    EXPECT_TRUE(found.usable());
    // The home folder is missing from the shell's PATH, so it is expected in front of it.
    EXPECT_EQ(found.path_env, local_bin().string() + ":" + shell_path_env());
    EXPECT_EQ(found.harness, Harness::Claude);
}

TEST_F(ProgramDiscovery, TheLoginShellsProgramIsTakenWhenNoStandardFolderHasOne)
{
    // Patch 3 is accepted because the Codex gate compares only the major and minor numbers, 0 and
    // 172.
    fake(shell_bin() / "codex", "codex-cli 0.172.3\n");
    Discovery found = run(Harness::Codex);
    EXPECT_EQ(found.path, shell_bin() / "codex");
    // Its folder is on the PATH already.
    EXPECT_EQ(found.path_env, shell_path_env());
    EXPECT_TRUE(found.usable()) << found.problem.value_or("");
}

TEST_F(ProgramDiscovery, AFixedFolderMissingFromTheShellsPathIsPutInFront)
{
    fake(brew() / "claude", "2.1.332 (Claude Code)\n");
    EXPECT_EQ(run().path_env, brew().string() + ":" + shell_path_env());
}

TEST_F(ProgramDiscovery, NoProgramAnywhereAsksForAnInstall)
{
    Discovery found = run(Harness::Codex);
    EXPECT_FALSE(found.installed());
    EXPECT_FALSE(found.version);
    EXPECT_EQ(found.problem, "Install Codex on this device. Then check the connection again.");
    EXPECT_EQ(found.path_env, shell_path_env());
}

TEST_F(ProgramDiscovery, EachFailedVersionRunIsASentence)
{
    // Keeps the sleeping case short. The expected sentence still says ten seconds, because its
    // wording does not follow the limit.
    m_settings.version_limit = std::chrono::milliseconds(300);
    fs::path claude = local_bin() / "claude";
    std::string prefix = "Claude Code at " + claude.string() + " could not be used: ";
    struct Case {
        std::string script;
        std::string detail;
    };
    // A good version line does not count when the exit status is not 0, and a version on standard
    // error or a blank line is no answer even with status 0. Death by a signal shows as status -1.
    // The last case fails before it runs, because the file is neither a script nor a binary.
    const Case cases[] = {
        { "#!/bin/sh\necho 2.1.340\nexit 1\n", "it did not say its version (exit status 1)" },
        { "#!/bin/sh\necho 2.1.340 >&2\n", "it did not say its version (exit status 0)" },
        { "#!/bin/sh\necho '   '\n", "it did not say its version (exit status 0)" },
        { "#!/bin/sh\necho 2.1.340\nkill -9 $$\n", "it did not say its version (exit status -1)" },
        { "#!/bin/sh\nexec sleep 30\n", "it did not answer within ten seconds" },
        { "not a program", "it could not be started (Exec format error (os error 8))" },
    };
    for (auto& c : cases) {
        write_program(claude, c.script);
        Discovery found = run();
        // The file was found, so the program counts as installed although no version could be
        // read.
        EXPECT_TRUE(found.installed());
        EXPECT_FALSE(found.version);
        EXPECT_EQ(found.problem, prefix + c.detail + ".") << c.script;
    }
}

TEST_F(ProgramDiscovery, VersionGatesDecideUsability)
{
    // One patch below the oldest accepted version, 2.1.332. The version is still reported next to
    // the problem.
    fake(local_bin() / "claude", "2.1.331 (Claude Code)\n");
    Discovery old = run();
    EXPECT_TRUE(old.installed());
    EXPECT_FALSE(old.usable());
    EXPECT_EQ(old.version, "2.1.331 (Claude Code)");
    EXPECT_EQ(old.problem,
        "Claude Code 2.1.331 is too old; update it (in Terminal: claude update). Pellam needs 2.1.332 or newer.");

    // The number passes the gate, so the device settings are the only reason left to refuse it.
    fake(local_bin() / "codex", "codex-cli 0.172.0\n");
    m_settings.codex_admin_problem = [] { return std::optional<std::string>("managed by an administrator"); };
    Discovery managed = run(Harness::Codex);
    EXPECT_EQ(managed.version, "codex-cli 0.172.0");
    EXPECT_EQ(managed.problem, "managed by an administrator");
}

TEST_F(ProgramDiscovery, TheVersionRunGetsTheChildEnvironment)
{
    fs::path seen = m_temp.path() / "environment";
    // The script saves its environment before it prints a version. The usable result asserted
    // below therefore means the file has been written.
    write_program(local_bin() / "claude", "#!/bin/sh\nenv > '" + seen.string() + "'\necho 2.1.400\n");
    ASSERT_TRUE(run().usable());
    std::string environment = read_file(seen);
    // The line end in the searched text makes sure nothing follows the expected PATH.
    EXPECT_NE(environment.find("PATH=" + local_bin().string() + ":" + shell_path_env() + "\n"), std::string::npos);
    EXPECT_NE(environment.find("DISABLE_AUTOUPDATER=1\n"), std::string::npos);
    EXPECT_EQ(environment.find("OPENAI_API_KEY"), std::string::npos);
}

TEST_F(ProgramDiscovery, WithoutTheShellsAnswerTheFallbackPathIsUsed)
{
    // This shell sleeps far beyond the 200 ms limit, so discovery has to go on without its answer.
    write_program(shell_path(), "#!/bin/sh\nexec sleep 30\n");
    m_settings.shell_limit = std::chrono::milliseconds(200);
    fake(local_bin() / "claude", "2.1.340\n");
    Discovery found = run();
    EXPECT_TRUE(found.usable());
    EXPECT_EQ(found.path_env, fallback_path_env(m_settings, home()));
}

TEST_F(ProgramDiscovery, StandardFoldersAndTheFallbackPath)
{
    // The PATH has an empty entry and a repeated one. The empty entry is dropped and the repeat
    // kept, while the system folder /usr/bin is not added again because it is already there.
    m_settings.environment = { { "PATH", "/usr/bin::/x:/usr/bin" } };
    std::vector<fs::path> fixed = m_settings.fixed_dirs;
    EXPECT_EQ(standard_dirs(m_settings, std::nullopt), fixed);
    auto with_home = standard_dirs(m_settings, fs::path("/h"));
    // Five home folders come first, at 0 to 4, then the two fixed ones.
    ASSERT_EQ(with_home.size(), 7u);
    EXPECT_EQ(with_home[0], "/h/.local/bin");
    EXPECT_EQ(with_home[4], "/h/.bun/bin");
    EXPECT_EQ(with_home[5], brew());

    std::string fixed_text = brew().string() + ":" + (m_temp.path() / "usr-local-bin").string();
    EXPECT_EQ(
        fallback_path_env(m_settings, std::nullopt), "/usr/bin:/x:/usr/bin:" + fixed_text + ":/bin:/usr/sbin:/sbin");
    // Without a PATH all four system folders are appended, after the home and fixed folders.
    m_settings.environment = {};
    EXPECT_EQ(fallback_path_env(m_settings, fs::path("/h")),
        "/h/.local/bin:/h/.claude/local:/h/.npm-global/bin:/h/.volta/bin:/h/.bun/bin:" + fixed_text
            + ":/usr/bin:/bin:/usr/sbin:/sbin");
}

TEST_F(ProgramDiscovery, OnlyExecutableRegularFilesCount)
{
    fs::path program = m_temp.path() / "program";
    write_program(program, "#!/bin/sh\n");
    fs::create_symlink(program, m_temp.path() / "link");
    EXPECT_TRUE(is_executable(program));
    EXPECT_TRUE(is_executable(m_temp.path() / "link"));
    fs::permissions(program, fs::perms(0644));
    EXPECT_FALSE(is_executable(program));
    // Only others may execute this file, and that is enough: any execute bit counts.
    fs::permissions(program, fs::perms(0601));
    EXPECT_TRUE(is_executable(program));
    // A folder usually has execute bits too, so the check must also ask for a regular file.
    EXPECT_FALSE(is_executable(m_temp.path()));
    EXPECT_FALSE(is_executable(m_temp.path() / "missing"));
    // Nine bytes with a zero byte after "/bin/sh". A system call would stop at the zero byte and
    // see the real shell, so such a path must be refused.
    EXPECT_FALSE(is_executable(fs::path(std::string("/bin/sh\0x", 9))));
}

TEST_F(ProgramDiscovery, TheCacheServesOnlyUsableResultsUntilARefresh)
{
    fs::path runs = m_temp.path() / "runs";
    auto counting = [&](const std::string& version) {
        // Each run of the script adds one line to the file, so the number of line ends is the
        // number of version runs.
        write_program(local_bin() / "claude", "#!/bin/sh\necho x >> '" + runs.string() + "'\necho " + version + "\n");
    };
    auto probes = [&] { return fs::exists(runs) ? std::ranges::count(read_file(runs), '\n') : 0; };
    DiscoveryCache cache(m_settings);
    auto ask = [&](Refresh refresh) { return ampora::runtime::block_on(cache.discover(Harness::Claude, refresh)); };

    // Too old, hence unusable and not served again: the next request runs the program anew, which
    // makes two runs.
    counting("2.1.1");
    EXPECT_FALSE(ask(Refresh::WhenUnusable).usable());
    counting("2.1.400");
    EXPECT_TRUE(ask(Refresh::WhenUnusable).usable());
    EXPECT_EQ(probes(), 2);
    // Answered from the cache, so the count stays at 2.
    EXPECT_TRUE(ask(Refresh::WhenUnusable).usable());
    EXPECT_EQ(probes(), 2);
    counting("2.1.1");
    // Always runs the program even though a usable result is stored.
    EXPECT_FALSE(ask(Refresh::Always).usable());
    EXPECT_EQ(probes(), 3);

    // Callers arriving together wait for one another; the later one is served what the first stored.
    counting("2.1.400");
    auto first = boost::asio::co_spawn(
        ampora::runtime::context(), cache.discover(Harness::Claude, Refresh::WhenUnusable), boost::asio::use_future);
    auto second = boost::asio::co_spawn(
        ampora::runtime::context(), cache.discover(Harness::Claude, Refresh::WhenUnusable), boost::asio::use_future);
    EXPECT_TRUE(first.get().usable());
    EXPECT_TRUE(second.get().usable());
    // One run served both callers, from 3 to 4. It also shows that the forced, unusable result
    // ended the use of the older usable one, or the count would have stayed at 3.
    EXPECT_EQ(probes(), 4);
}
