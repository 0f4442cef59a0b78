// Keyed curl runs: stdin for the secret, the environment without secrets, a capped answer.
#include "energy/sources/keyed_curl.h"

#include "energy/sources/fetch_public.h"
#include "platform/process/filtered_environment.h"

#include <sys/wait.h>

namespace quillon_lib::energy_snapshot::supplemental {

ampora::Result<ampora::process::CappedOutput> run_keyed_curl(KeyedRequest request)
{
    ampora::process::CappedRun run;
    run.launch.program = curl_program();
    run.launch.arguments = std::move(request.arguments);
    run.launch.environment = ampora::process::environment_without_secrets();
    run.launch.standard_error = ampora::process::Output::Discard;
    run.secret_input = std::move(request.input);
    run.output_limit = request.output_limit;
    return ampora::process::run_capped(std::move(run));
}

bool curl_succeeded(const ampora::process::CappedOutput& output)
{
    return output.end == ampora::process::CappedOutput::End::Finished && WIFEXITED(output.status)
        && WEXITSTATUS(output.status) == 0;
}

}
