// One proxy request through /usr/bin/curl.
#include "energy/services/fetch.h"

#include "energy/services/proxy_settings.h"
#include "platform/process/capped_run.h"
#include "platform/process/filtered_environment.h"

#include <sys/wait.h>

namespace quillon_lib::energy_snapshot {

ampora::Result<std::string> fetch_body(std::string_view path)
{
    ProxySettings settings = proxy_settings();
    ampora::process::CappedRun run;
    run.launch.program = settings.curl;
    // --disable comes first so that curl reads no configuration file of the person's. Redirects
    // are not followed: the answer of the asked address is the answer.
    run.launch.arguments = { "--disable", "--silent", "--fail", "--compressed", "--max-time", "15", "--max-filesize",
        std::to_string(proxy_answer_limit), settings.base + "/" + std::string(path) };
    // The request needs no key; proxy and certificate variables stay.
    run.launch.environment = ampora::process::environment_without_secrets();
    run.output_limit = proxy_answer_limit;
    auto ran = ampora::process::run_capped(std::move(run));
    if (!ran)
        return ampora::fail("Could not start the provider request.");
    using End = ampora::process::CappedOutput::End;
    if (ran->end == End::OverLimit)
        return ampora::fail("The provider response could not be read within the size limit.");
    if (ran->end == End::WaitFailed || !WIFEXITED(ran->status))
        return ampora::fail("The provider request failed.");
    switch (WEXITSTATUS(ran->status)) {
    case 0:
        return std::move(ran->output);
    case 6:
    case 7:
        return ampora::fail("The provider could not be reached.");
    case 22:
        return ampora::fail("The provider rejected the request.");
    case 28:
        return ampora::fail("The provider timed out.");
    default:
        return ampora::fail("The provider request failed.");
    }
}

}
