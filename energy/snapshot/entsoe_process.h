// The companion executable's day mode run as a watched child: its progress lines passed on, its
// silence ended after an idle limit, its output handed back whole.
#pragma once

#include "platform/error.h"
#include "platform/process/child.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot::dated::entsoe_process {

// How long the companion may go without reporting progress in its day mode.
inline constexpr std::chrono::milliseconds day_idle_limit = std::chrono::seconds(360);
// How long its day mode may take in all: the companion ends its own run after 20 minutes with what it has
// read; the extra minute is for writing that answer.
inline constexpr std::chrono::milliseconds day_run_limit = std::chrono::minutes(21);
// The largest output and the longest progress line taken, in bytes.
inline constexpr size_t output_limit = 64 * 1024 * 1024;
inline constexpr size_t progress_line_limit = 64 * 1024;

inline constexpr std::string_view run_failed_text
    = "Could not run the direct ENTSO-E provider. Check the installed app.";
inline constexpr std::string_view silent_text
    = "The direct ENTSO-E provider stopped reporting progress. Retry this source.";
inline constexpr std::string_view overran_text
    = "The direct ENTSO-E provider did not finish within its time limit. Retry this source.";

struct ProgressLine {
    uint32_t completed = 0;
    uint32_t total = 0;

    friend bool operator==(const ProgressLine&, const ProgressLine&) = default;
};

// The line's two numbers when it is a JSON object with both as unsigned 32-bit integers.
[[nodiscard]] std::optional<ProgressLine> read_progress_line(std::string_view line);

// Whether a line counts as progress after the last accepted one: a real step (total above zero,
// completed not above it) and, after the first, a further step of the same total.
[[nodiscard]] bool advances(const ProgressLine& line, const std::optional<ProgressLine>& last);

using ProgressCallback = std::function<void(uint32_t completed, uint32_t total)>;

// Runs the prepared command (AMPORA_CAPTURE_PARENT_PIPE is added to its environment) and answers
// its whole standard output, or the sentence for the person. `progress` is called on this thread
// once per accepted line. The child is killed after `idle_limit` without progress or `run_limit` in all.
[[nodiscard]] ampora::Result<std::string> run(ampora::process::Launch command, std::chrono::milliseconds idle_limit,
    const ProgressCallback& progress, std::chrono::milliseconds run_limit = day_run_limit);

}
