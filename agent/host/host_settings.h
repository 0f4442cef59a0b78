// Everything the agent host takes from outside: its clock, every duration and limit of a run,
// the access rules, program discovery and the per-program launch steps.
#pragma once

#include "agent/adapters/claude/claude_setup.h"
#include "agent/host/codex_account_session.h"
#include "agent/permissions/access_rules.h"
#include "agent/programs/harness.h"
#include "agent/programs/program_launch.h"
#include "platform/time/clock.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace pellam_agent {

struct HostSettings {
    const ampora::Clock* clock = &ampora::Clock::system();

    // Run limits (the limits watcher ticks, active time, silence).
    std::chrono::nanoseconds limits_tick = std::chrono::seconds(5);
    std::chrono::nanoseconds active_limit = std::chrono::seconds(3600);
    std::chrono::nanoseconds silence_limit = std::chrono::seconds(600);
    // Stop escalation: the interrupt writer's wait, SIGTERM after, SIGKILL after that.
    std::chrono::nanoseconds interrupt_wait = std::chrono::seconds(3);
    std::chrono::nanoseconds term_after_stop = std::chrono::seconds(3);
    std::chrono::nanoseconds kill_after_term = std::chrono::seconds(7);
    // After the program exits: SIGKILL to what it left in its group.
    std::chrono::nanoseconds kill_after_exit = std::chrono::seconds(2);
    std::chrono::nanoseconds exit_settle = std::chrono::milliseconds(50);
    // After the program exits, how long its end waits for the last of its output to be read (what it
    // left in its group may hold the pipes open until it is ended).
    std::chrono::nanoseconds drain_after_exit = std::chrono::seconds(3);
    // A stop during the start ends the fresh group this long after SIGTERM.
    std::chrono::nanoseconds end_soon = std::chrono::seconds(2);
    std::chrono::nanoseconds approval_wait = std::chrono::seconds(300);
    std::chrono::nanoseconds opening_lines_limit = std::chrono::seconds(10);
    std::chrono::nanoseconds forget_after = std::chrono::seconds(900);
    std::chrono::nanoseconds cancellation_life = std::chrono::seconds(120);
    size_t cancellation_capacity = 256;
    std::chrono::seconds log_lifetime { 1'209'600 };
    size_t longest_output_line = 64u << 20;

    std::shared_ptr<const AccessRules> rules = std::make_shared<AccessRules>();
    // Finds a program; without one the host asks its own discovery cache.
    std::function<boost::asio::awaitable<FoundProgram>(Harness)> find_program;
    // The launch steps of each program; a program without one cannot be started yet.
    std::map<Harness, std::shared_ptr<ProgramSetup>> programs {
        { Harness::Claude, std::make_shared<claude::ClaudeSetup>() },
    };
    // The host's own environment, handed to the program steps; empty takes the process's own.
    std::vector<std::string> environment;
    // The Codex account servers' limits, and the check for administrator settings for Codex
    // (the device's own places when not set).
    CodexAccountTimes codex_account;
    std::function<std::optional<std::string>()> codex_admin_problem;
};

}
