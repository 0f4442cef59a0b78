// The companion's day-mode run.
#include "energy/snapshot/entsoe_process.h"

#include "energy/sources/companion.h"

#include "platform/json/json.h"
#include "platform/process/watched_run.h"

#include <limits>
#include <sys/wait.h>

namespace quillon_lib::energy_snapshot::dated::entsoe_process {

namespace {

std::optional<uint32_t> progress_number(const ampora::json::Value& object, std::string_view name)
{
    auto found = object.find(name);
    // A number written as 1.0 is a floating-point value in JSON terms here and is refused, even
    // though it is whole.
    if (found == object.end() || !found->is_number_integer())
        return std::nullopt;
    // Unsigned values are read as such first: one above the int64_t range would not survive the
    // signed read below. 4294967295 passes, 4294967296 is refused rather than cut to 0.
    if (found->is_number_unsigned()) {
        auto number = found->get<uint64_t>();
        if (number <= std::numeric_limits<uint32_t>::max())
            return static_cast<uint32_t>(number);
        return std::nullopt;
    }
    auto number = found->get<int64_t>();
    if (number < 0 || number > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(number);
}

}

std::optional<ProgressLine> read_progress_line(std::string_view line)
{
    auto value = ampora::json::read(line);
    if (!value || !value->is_object())
        return std::nullopt;
    auto completed = progress_number(*value, "completed");
    auto total = progress_number(*value, "total");
    if (!completed || !total)
        return std::nullopt;
    return ProgressLine { *completed, *total };
}

bool advances(const ProgressLine& line, const std::optional<ProgressLine>& last)
{
    if (line.total == 0 || line.completed > line.total)
        return false;
    // After {1, 4}, {2, 4} counts, while {1, 4} is a repeat and {3, 5} has another total. The
    // first line may start at zero, as {0, 4} does.
    return !last || (line.total == last->total && line.completed > last->completed);
}

ampora::Result<std::string> run(ampora::process::Launch command, std::chrono::milliseconds idle_limit,
    const ProgressCallback& progress, std::chrono::milliseconds run_limit)
{
    // Added to what the caller prepared, so the key already in the list stays.
    command.environment.push_back("AMPORA_CAPTURE_PARENT_PIPE=1");
    for (const auto& variable : companion_environment())
        command.environment.push_back(variable);
    std::optional<ProgressLine> last;
    ampora::process::WatchedRun watched;
    watched.launch = std::move(command);
    watched.output_limit = output_limit;
    watched.line_limit = progress_line_limit;
    watched.idle_limit = idle_limit;
    watched.time_limit = run_limit;
    // Holds last and progress by reference, which is sound because run_watched returns only when
    // the run is over. An Ignored line does not restart the idle limit, so a child repeating
    // itself still counts as silent.
    watched.on_line = [&](std::string_view text) {
        auto line = read_progress_line(text);
        if (!line || !advances(*line, last))
            return ampora::process::Progress::Ignored;
        // Stored before the callback runs, so the next line is measured against this one.
        last = line;
        if (progress)
            progress(line->completed, line->total);
        return ampora::process::Progress::Accepted;
    };
    auto ran = ampora::process::run_watched(std::move(watched));
    if (!ran)
        return ampora::fail(std::string(run_failed_text));
    using End = ampora::process::WatchedOutput::End;
    if (ran->end == End::Idle)
        return ampora::fail(std::string(silent_text));
    if (ran->end == End::TimedOut)
        return ampora::fail(std::string(overran_text));
    // The exit status is looked at only for a run that finished by itself. A child ended by a
    // signal, or one with a code other than 0, loses its output even if that output is complete.
    if (ran->end != End::Finished || !WIFEXITED(ran->status) || WEXITSTATUS(ran->status) != 0)
        return ampora::fail(std::string(run_failed_text));
    return std::move(ran->output);
}

}
