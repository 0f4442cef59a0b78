#include "platform/process/child.h"

#include "platform/runtime/block_on.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ampora;

namespace {

process::Outcome run_shell(std::string script, process::Environment environment = {})
{
    auto outcome = runtime::block_on(process::run({ "/bin/sh", { "-c", std::move(script) }, std::move(environment) }));
    EXPECT_TRUE(outcome) << outcome.error().message;
    return outcome ? *outcome : process::Outcome {};
}

}

TEST(Child, CapturesBothStreamsAndTheExitCode)
{
    auto outcome = run_shell("echo out; echo err >&2; exit 3");
    EXPECT_EQ(outcome.out, "out\n");
    EXPECT_EQ(outcome.err, "err\n");
    EXPECT_EQ(outcome.exit.code, 3);
    EXPECT_FALSE(outcome.exit.success());
}

TEST(Child, ReportsASignalAndReadsNothingFromStandardInput)
{
    auto outcome = run_shell("cat; kill -TERM $$");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.exit.code, -1);
    EXPECT_EQ(outcome.exit.signal, SIGTERM);
}

TEST(Child, StartsWithOnlyTheChosenEnvironmentInItsOwnProcessGroup)
{
    ::setenv("AMPORA_CHILD_TEST_SECRET", "sk-secret", 1);
    ::setenv("AMPORA_CHILD_TEST_KEPT", "kept", 1);
    auto environment = process::Environment::filtered({ "AMPORA_CHILD_TEST_KEPT", "AMPORA_CHILD_TEST_UNSET" });
    auto outcome = run_shell("env; echo pgid=$(cut -d' ' -f5 /proc/$$/stat) pid=$$", environment);
    EXPECT_NE(outcome.out.find("AMPORA_CHILD_TEST_KEPT=kept\n"), std::string::npos);
    EXPECT_EQ(outcome.out.find("sk-secret"), std::string::npos);
    EXPECT_EQ(outcome.out.find("AMPORA_CHILD_TEST_UNSET"), std::string::npos);
    auto pgid = outcome.out.substr(outcome.out.find("pgid=") + 5);
    auto pid = pgid.substr(pgid.find("pid=") + 4);
    EXPECT_EQ(pgid.substr(0, pgid.find(' ')), pid.substr(0, pid.find('\n')));
    ::unsetenv("AMPORA_CHILD_TEST_SECRET");
    ::unsetenv("AMPORA_CHILD_TEST_KEPT");
}

TEST(Child, KeepsOnlyTheOutputLimitButDrainsTheRest)
{
    process::Options options { "/bin/sh", { "-c", "head -c 1000000 /dev/zero; echo done >&2" }, {} };
    options.output_limit = 10;
    auto outcome = runtime::block_on(process::run(options));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->out.size(), 10u);
    EXPECT_EQ(outcome->err, "done\n");
    EXPECT_TRUE(outcome->exit.success());
}

TEST(Child, AProgramThatCannotStartFailsWithTheSystemsWords)
{
    auto outcome = runtime::block_on(process::run({ "/nonexistent/picker", {}, {} }));
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, "No such file or directory");
}
