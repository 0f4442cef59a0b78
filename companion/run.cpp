// Dispatching one companion run to its mode.
#include "companion/run.h"

#include "companion/arguments.h"
#include "companion/day_capture.h"
#include "companion/eex_answer.h"
#include "companion/entsoe_settings.h"
#include "companion/market_board.h"
#include "platform/time/utc.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace ampora::companion {

namespace {

// Sets `stop` once standard input reaches its end: the program that started us has gone.
class ParentWatch {
public:
    ParentWatch(int fd, std::atomic<bool>& stop)
        : m_thread([fd, &stop](std::stop_token token) {
            while (!token.stop_requested()) {
                pollfd watched { .fd = fd, .events = POLLIN };
                if (::poll(&watched, 1, 100) == 0) {
                    continue;
                }
                char discarded[256];
                if ((watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0
                    || ::read(fd, discarded, sizeof discarded) <= 0) {
                    stop = true;
                    return;
                }
            }
        })
    {
    }

private:
    std::jthread m_thread;
};

// ENTSO-E's keys are 36-character UUIDs. A shorter text is no key worth hiding, and hiding it would garble the
// answer: a key "1" would take every 1 out of the figures.
constexpr size_t shortest_hidden_key = 8;

// No sentence we write holds the key; this keeps it so whatever a server echoes.
std::string key_hidden(std::string text, std::string_view key)
{
    if (key.size() < shortest_hidden_key) {
        return text;
    }
    constexpr std::string_view mask = "[hidden]";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + mask.size())) {
        text.replace(at, key.size(), mask);
    }
    return text;
}

std::string progress_line(uint32_t completed, uint32_t total)
{
    return "{\"completed\":" + std::to_string(completed) + ",\"total\":" + std::to_string(total) + "}\n";
}

int run_day(const Arguments& arguments, const Process& process)
{
    const auto day = utc::parse_day(arguments.day);
    const auto token = process.environment(entsoe_key_variable).value_or("");
    auto base = entsoe_api_base(process.environment("AMPORA_ENTSOE_API_BASE"));
    const auto answer_with = [&](json::Value capture) {
        process.write_output(key_hidden(json::write(capture), token) + "\n");
        return 0;
    };
    if (token.empty() || !base || !day) {
        json::Value capture = json::Value::object();
        capture["warning"] = token.empty() ? std::string("No ENTSO-E API key was given to the direct provider.")
            : base                         ? std::string("The requested day is not readable.")
                                           : base.error().message;
        return answer_with(std::move(capture));
    }

    std::atomic<bool> stop = false;
    std::optional<ParentWatch> watch;
    if (process.environment("AMPORA_CAPTURE_PARENT_PIPE") == "1") {
        watch.emplace(process.input_fd, stop);
    }
    std::string last_line;
    auto last_written = std::chrono::steady_clock::now();
    const auto write_progress = [&](std::string line) {
        process.write_error(line);
        last_line = std::move(line);
        last_written = std::chrono::steady_clock::now();
    };
    const auto deadlines = entsoe_deadlines(
        process.environment("AMPORA_ENTSOE_REQUEST_SECONDS"), process.environment("AMPORA_ENTSOE_RUN_SECONDS"));
    EntsoeClient client({ .base = *base,
        .token = token,
        .request_deadline = deadlines.request,
        .run_ends = std::chrono::steady_clock::now() + deadlines.run,
        .run_length = deadlines.run,
        .spacing = request_spacing(*base),
        .stop = &stop,
        .waiting = [&] {
            // A long wait still shows a line each minute.
            if (!last_line.empty() && std::chrono::steady_clock::now() - last_written >= std::chrono::minutes(1)) {
                write_progress(last_line);
            }
        } });
    auto capture = capture_day(
        *day, arguments.scope,
        [&](const QueryParameters& query) -> Result<std::string> {
            if (stop) {
                return fail("The request to ENTSO-E was stopped.");
            }
            return client.get(query);
        },
        [&](uint32_t completed, uint32_t total) { write_progress(progress_line(completed, total)); });
    if (stop) {
        return 1;
    }
    return answer_with(std::move(capture));
}

// Reads standard input to its end; none when it is longer than the cap or cannot be read.
std::optional<std::string> read_input(int fd, size_t cap)
{
    std::string text;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0) {
            return text;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (text.size() + size_t(got) > cap) {
            return std::nullopt;
        }
        text.append(chunk, size_t(got));
    }
}

int run_market_board(const Process& process)
{
    auto input = read_input(process.input_fd, market_board_input_cap);
    if (!input) {
        process.write_error("The market-board input could not be read whole.\n");
        return 1;
    }
    auto board = market_board(*input, process.now());
    if (!board) {
        process.write_error(board.error().message + "\n");
        return 1;
    }
    process.write_output(json::write(*board) + "\n");
    return 0;
}

}

Process Process::current()
{
    return Process {
        .input_fd = STDIN_FILENO,
        .write_output = [](std::string_view text) { std::cout << text << std::flush; },
        .write_error = [](std::string_view text) { std::cerr << text << std::flush; },
        .environment = [](std::string_view name) -> std::optional<std::string> {
            const char* value = std::getenv(std::string(name).c_str());
            return value ? std::optional<std::string>(value) : std::nullopt;
        },
        .now = [] { return std::chrono::system_clock::now(); },
    };
}

int run(std::span<const std::string_view> arguments, const Process& process)
{
    auto parsed = parse_arguments(arguments);
    if (!parsed) {
        process.write_error(parsed.error().message + "\n");
        return 2;
    }
    switch (parsed->mode) {
    case Mode::Eex:
        process.write_output(eex_answer() + "\n");
        return 0;
    case Mode::Day:
        return run_day(*parsed, process);
    case Mode::MarketBoard:
        return run_market_board(process);
    }
    return 2;
}

}
