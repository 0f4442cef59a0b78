// Keyed curl runs: stdin for the secret, the environment without secrets, a capped answer.
#include "energy/sources/keyed_curl.h"

#include "platform/process/filtered_environment.h"

#include <mutex>
#include <sys/wait.h>
#include <utility>

namespace quillon_lib::energy_snapshot::supplemental {

namespace {

struct KeyedCurlProgram {
    std::mutex lock;
    std::filesystem::path program = "/usr/bin/curl";
};

KeyedCurlProgram& keyed_curl_program()
{
    static KeyedCurlProgram curl;
    return curl;
}

}

ampora::Result<ampora::process::CappedOutput> run_keyed_curl(KeyedRequest request)
{
    ampora::process::CappedRun run;
    {
        std::lock_guard held(keyed_curl_program().lock);
        run.launch.program = keyed_curl_program().program;
    }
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

namespace testing {

std::filesystem::path replace_keyed_curl(std::filesystem::path program)
{
    std::lock_guard held(keyed_curl_program().lock);
    return std::exchange(keyed_curl_program().program, std::move(program));
}

}

}
