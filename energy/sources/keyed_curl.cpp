// Keyed curl requests: the secret on standard input, no secret in the environment, output capped.
#include "energy/sources/keyed_curl.h"

#include "energy/sources/fetch_public.h"
#include "platform/process/capped_run.h"
#include "platform/process/filtered_environment.h"

#include <sys/wait.h>

namespace quillon_lib::energy_snapshot::supplemental {

namespace {

// The newline before the status and the three digits of an HTTP status.
constexpr size_t status_line_room = 4;

}

std::expected<std::string, KeyedFailure> run_keyed_curl(KeyedRequest request)
{
    ampora::process::CappedRun run;
    run.launch.program = curl_program();
    run.launch.arguments = std::move(request.arguments);
    run.launch.environment = ampora::process::environment_without_secrets();
    run.launch.standard_error = ampora::process::Output::Discard;
    run.secret_input = std::move(request.input);
    run.output_limit = request.answer_limit + status_line_room;
    auto ran = ampora::process::run_capped(std::move(run));
    if (!ran)
        return std::unexpected(KeyedFailure::NotStarted);
    using End = ampora::process::CappedOutput::End;
    if (ran->end == End::WaitFailed)
        return std::unexpected(KeyedFailure::WaitFailed);
    if (ran->end != End::Finished || !WIFEXITED(ran->status) || WEXITSTATUS(ran->status) != 0)
        return std::unexpected(KeyedFailure::Unreached);
    return std::move(ran->output);
}

std::optional<StatusAnswer> split_status(std::string_view output)
{
    size_t newline = output.rfind('\n');
    if (newline == std::string_view::npos)
        return std::nullopt;
    return StatusAnswer { output.substr(0, newline), output.substr(newline + 1) };
}

}
