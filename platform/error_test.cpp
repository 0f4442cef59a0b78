#include "platform/error.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace asio = boost::asio;
using ampora::Error;
using ampora::ErrorKind;
using ampora::Result;

namespace {

Result<int> failing(Error error) { return ampora::fail(std::move(error)); }

// TRY hands the callee's error on from a function of another value type.
Result<std::string> through_try(Error error)
{
    int value = TRY(failing(std::move(error)));
    return std::to_string(value);
}

Result<void> through_try_void(Error error)
{
    TRY(failing(std::move(error)));
    return {};
}

// A plain expected, as the standard algorithms hand back, becomes a Result unchanged.
Result<std::string> through_expected(Error error)
{
    std::expected<std::string, Error> plain = std::unexpected(std::move(error));
    return plain;
}

Result<int> through_coroutine(Error error)
{
    asio::io_context io;
    auto task = [](Error error) -> asio::awaitable<Result<int>> { co_return ampora::fail(std::move(error)); };
    auto future = asio::co_spawn(io, task(std::move(error)), asio::use_future);
    io.run();
    return future.get();
}

}

TEST(Result, ErrorsKeepTheirKindTextAndNumberOnEveryRoad)
{
    struct Road {
        const char* name;
        std::function<Error(Error)> pass;
    };
    const Road roads[] = {
        { "fail", [](Error e) { return failing(std::move(e)).error(); } },
        { "TRY", [](Error e) { return through_try(std::move(e)).error(); } },
        { "TRY into void", [](Error e) { return through_try_void(std::move(e)).error(); } },
        { "std::expected", [](Error e) { return through_expected(std::move(e)).error(); } },
        { "co_return", [](Error e) { return through_coroutine(std::move(e)).error(); } },
        { "copy",
            [](Error e) {
                Result<int> first = failing(std::move(e));
                Result<int> second = first;
                return second.error();
            } },
    };
    const Error errors[] = {
        { "File changed", ErrorKind::Stale },
        { "Unknown file", ErrorKind::NotFound },
        ampora::os_error(ENOENT),
        { "Something else" },
    };
    for (const auto& road : roads) {
        for (const auto& error : errors) {
            Error passed = road.pass(error);
            EXPECT_EQ(passed.message, error.message) << road.name;
            EXPECT_EQ(passed.kind, error.kind) << road.name << ": " << error.message;
            EXPECT_EQ(passed.os_code, error.os_code) << road.name << ": " << error.message;
        }
    }
}

TEST(Result, ValuesPassThroughUntouched)
{
    auto doubled = [](int value) -> Result<int> {
        int got = TRY(Result<int>(value));
        return got * 2;
    };
    EXPECT_EQ(doubled(21).value(), 42);
    Result<void> nothing = {};
    EXPECT_TRUE(nothing.has_value());
    EXPECT_EQ(Result<std::string>("text").value_or("other"), "text");
}

TEST(Result, FailWithoutKindIsGeneral)
{
    Result<int> failed = ampora::fail("Could not start.");
    EXPECT_EQ(failed.error().kind, ErrorKind::General);
    EXPECT_EQ(failed.error().os_code, 0);
    EXPECT_TRUE(failed.error().is(ErrorKind::General));
    EXPECT_FALSE(failed.error().is(ErrorKind::Stale));
}

TEST(OsError, WordsTheSystemMessageAndKeepsTheNumber)
{
    struct Case {
        int code;
        std::string text;
    };
    const Case cases[] = {
        { ENOENT, std::string(std::strerror(ENOENT)) + " (os error 2)" },
        { EACCES, std::string(std::strerror(EACCES)) + " (os error 13)" },
        { ENOSPC, std::string(std::strerror(ENOSPC)) + " (os error 28)" },
    };
    for (const auto& c : cases) {
        Error error = ampora::os_error(c.code);
        EXPECT_EQ(error.message, c.text);
        EXPECT_EQ(error.kind, ErrorKind::Os);
        EXPECT_EQ(error.os_code, c.code);
    }
}

TEST(OsError, FailOsReadsErrnoAtTheCall)
{
    errno = EEXIST;
    Result<void> failed = ampora::fail_os();
    EXPECT_EQ(failed.error().os_code, EEXIST);
    EXPECT_EQ(failed.error().message, std::string(std::strerror(EEXIST)) + " (os error 17)");
}
