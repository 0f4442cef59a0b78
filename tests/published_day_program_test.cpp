// The published electricity day asked of the running program over the loopback transport.
#include "tests/fakes/data_proxy.h"
#include "tests/support/running_program.h"

#include <gtest/gtest.h>

namespace {

using ampora::fakes::DataProxy;
using ampora::testing::RunningProgram;

TEST(PublishedDayProgram, AnswersTheServicesDayOrItsFailure)
{
    DataProxy service("2026-01-05");
    RunningProgram program({ { "AMPORA_PROXY_BASE", service.base() } });
    auto day = program.invoke("latest_complete_electricity_day");
    EXPECT_EQ(day.status, 200);
    EXPECT_EQ(day.body, "\"2026-01-05\"");
    service.answer("entsoe/status", { 404, "", "Not Found" });
    auto rejected = program.invoke("latest_complete_electricity_day");
    EXPECT_GE(rejected.status, 400);
    EXPECT_EQ(rejected.body, "The provider rejected the request.");
    EXPECT_EQ(service.seen().size(), 2u);
}

TEST(PublishedDayProgram, TheBuiltInServiceCannotBeReached)
{
    // An empty override leaves the build's own base, which names no host that resolves.
    RunningProgram program({ { "AMPORA_PROXY_BASE", "" }, { "AMPORA_PROXY_CURL", "" } });
    auto day = program.invoke("latest_complete_electricity_day");
    EXPECT_GE(day.status, 400);
    EXPECT_EQ(day.body, "The provider could not be reached.");
}

TEST(PublishedDayProgram, APlainBaseOutsideLoopbackStopsTheStart)
{
    std::map<std::string, std::string> plain { { "AMPORA_PROXY_BASE", "http://proxy.example/api" } };
    EXPECT_THROW(RunningProgram { plain }, std::runtime_error);
}

}
