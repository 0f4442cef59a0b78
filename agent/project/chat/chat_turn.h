// One-shot chat turns: one prompt, with screenshots, to the local Claude Code or Codex started with
// every tool switched off in a fresh temporary folder, answered with the program's reply text.
#pragma once

#include "agent/project/chat/provider.h"
#include "agent/project/chat_turns.h"
#include "platform/error.h"
#include "platform/keychain/secret.h"
#include "platform/process/piped_run.h"
#include "platform/time/clock.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::chat {

// The checks that come before anything is read or started, in the command's order.
[[nodiscard]] ampora::Result<void> check_model(std::string_view model);
[[nodiscard]] ampora::Result<void> check_prompt(std::string_view prompt);
// The page's id in any standard UUID form, or a fresh random one.
[[nodiscard]] ampora::Result<ampora::Uuid> turn_id(const std::optional<std::string>& given);

struct ChatRequest {
    Provider provider = Provider::Claude;
    std::string prompt;
    std::optional<std::string> model;
    // The screenshots' PNG bytes, in the page's order.
    std::vector<std::string> images;
    // The saved key the program is handed; none leaves it to its own sign-in.
    std::optional<ampora::keychain::Secret> key;
};

struct ChatSettings {
    ProgramFolders folders = ProgramFolders::from_host();
    // The host's environment the child's cleared one is made from; empty takes the process's own.
    pellam_agent::process::EnvList environment;
    // The OpenAI API's base address handed to Codex with a key; its path ends in "/v1".
    std::string openai_api_base;
    const ampora::Clock* clock = &ampora::Clock::system();
    std::chrono::nanoseconds time_limit = std::chrono::seconds(240);
    // How often the clock is read against the time limit.
    std::chrono::nanoseconds tick = std::chrono::seconds(1);
    size_t stream_limit = ampora::process::stream_cap;

    // The real folders, the process's environment and the configured OpenAI address.
    static ChatSettings from_host();
};

// What the program is started with: its arguments after its own name and its standard input.
struct ChatLaunch {
    std::vector<std::string> arguments;
    std::string input;
};

// The arguments and input for a turn whose working folder is `folder`; the screenshot paths named
// are the caller's to write.
[[nodiscard]] ChatLaunch chat_launch(
    const ChatRequest& request, const std::filesystem::path& folder, bool with_key, std::string_view openai_api_base);

// Starts the program, waits for it (stopped by `turn`, or by the time limit) and gives its reply.
[[nodiscard]] boost::asio::awaitable<ampora::Result<std::string>> run(
    Turns::Turn& turn, ChatRequest request, ChatSettings settings);

// Registers the turn under `id` ("Turn already running"), runs it, and removes the entry on every
// way out.
[[nodiscard]] boost::asio::awaitable<ampora::Result<std::string>> chat_turn(
    Turns& turns, ampora::Uuid id, ChatRequest request, ChatSettings settings);

}
