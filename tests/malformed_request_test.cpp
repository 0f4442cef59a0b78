// Bad requests to the running program: every refusal is a short sentence in valid UTF-8 that says
// where the body went wrong or quotes the unknown command's name, and connections that never send a
// head cannot pile up.
#include "support/running_program.h"

#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace malformed_request {

using ampora::testing::RunningProgram;
using namespace std::chrono_literals;

TEST(MalformedRequest, EachRefusalIsAShortValidSentence)
{
    RunningProgram program;
    const std::string huge(1 << 20, 'A');
    struct Case {
        const char* name;
        std::string command, body;
        // A part the answer must hold.
        std::string holds;
    };
    const Case cases[] = {
        { "bad literal", "library_info", R"({"a":N})", "at line 1 column 6" },
        { "invalid byte in a string", "library_info", "{\"a\":\"\xff\"}", "at line 1 column" },
        { "invalid byte outside a string", "library_info", "{\"a\":1\xfe}", "at line 1 column" },
        { "control character", "library_info", "{\"a\":\"x\x01y\"}", "at line 1 column" },
        { "second line", "library_info", "{\n \"a\": tru }", "at line 2 column" },
        { "cut short", "library_info", R"({"a":[1,2)", "at line 1 column" },
        { "huge literal", "library_info", "{\"a\":" + huge + "}", "at line 1 column" },
        { "wrongly typed huge text", "energy_hourly_day", R"({"day":"2026-01-05","refresh":")" + huge + "\"}",
            "invalid type: string \"AAAA" },
        { "huge duplicate key", "library_info", "{\"" + huge + "\":1,\"" + huge + "\":2}", "duplicate field `AAAA" },
        { "invalid bytes in the command name",
            "abc\xff\xfe"
            "def",
            "{}", "Command abc\uFFFD\uFFFDdef not found" },
        { "long command name", std::string(10000, 'n'), "{}", "Command " + std::string(40, 'n') + "\u2026 not found" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = program.invoke_text(c.command, c.body);
        EXPECT_GE(reply.status, 400);
        EXPECT_LT(reply.status, 500);
        EXPECT_LT(reply.body.size(), 300u) << reply.body.substr(0, 300);
        EXPECT_TRUE(ampora::utf8::valid(reply.body));
        EXPECT_NE(reply.body.find(c.holds), std::string::npos) << reply.body.substr(0, 300);
        EXPECT_EQ(reply.body.find("last read"), std::string::npos) << reply.body.substr(0, 300);
    }
}

namespace {

int silent_connection(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the program closed the connection within `limit`.
bool closed_within(int fd, std::chrono::milliseconds limit)
{
    pollfd watched { fd, POLLIN, 0 };
    if (::poll(&watched, 1, static_cast<int>(limit.count())) <= 0)
        return false;
    char byte = 0;
    return ::read(fd, &byte, 1) <= 0;
}

}

TEST(MalformedRequest, SilentConnectionsAreClosedAndCallsStillAnswered)
{
    RunningProgram program;
    std::vector<int> silent;
    for (int i = 0; i < 200; ++i) {
        int fd = silent_connection(program.port());
        ASSERT_GE(fd, 0);
        silent.push_back(fd);
    }
    auto started = std::chrono::steady_clock::now();
    auto reply = program.invoke("library_info");
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    // Every one of them goes: made room for, or timed out without a head.
    size_t closed = 0;
    auto deadline = std::chrono::steady_clock::now() + 15s;
    for (int fd : silent) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        closed += closed_within(fd, std::max(left, 0ms)) ? 1 : 0;
        ::close(fd);
    }
    EXPECT_EQ(closed, silent.size());
}

}
