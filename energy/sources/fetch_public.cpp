// Public downloads: no key, the environment without secrets, the answer capped by the program.
#include "energy/sources/fetch_public.h"

#include "platform/process/capped_run.h"
#include "platform/process/filtered_environment.h"
#include "platform/text/trim.h"
#include "platform/text/utf8.h"

#include <mutex>
#include <sys/wait.h>
#include <utility>

namespace quillon_lib::energy_snapshot::supplemental {

namespace {

// The body, the newline before the status and a status of up to a few digits.
constexpr size_t public_status_room = 16;

struct PublicCurl {
    std::mutex lock;
    std::filesystem::path program = "/usr/bin/curl";
};

PublicCurl& public_curl()
{
    static PublicCurl curl;
    return curl;
}

}

std::filesystem::path curl_program()
{
    std::lock_guard held(public_curl().lock);
    return public_curl().program;
}

ampora::Result<ampora::json::Value> fetch_public(std::string_view url)
{
    ampora::process::CappedRun run;
    run.launch.program = curl_program();
    run.launch.arguments = { "--disable", "--silent", "--show-error", "--write-out", "\n%{http_code}", "--max-time",
        "18", "--max-filesize", std::to_string(public_answer_limit), "--header", "accept: application/json",
        std::string(url) };
    run.launch.environment = ampora::process::environment_without_secrets();
    run.launch.standard_error = ampora::process::Output::Collect;
    run.output_limit = public_answer_limit + public_status_room;
    auto ran = ampora::process::run_capped(std::move(run));
    if (!ran)
        return ampora::fail("Could not start the source request: " + ran.error().message);
    using End = ampora::process::CappedOutput::End;
    if (ran->end == End::OverLimit)
        return ampora::fail("Source request failed. The answer exceeded 2097152 bytes.");
    if (ran->end == End::WaitFailed || ran->end == End::TimedOut || !WIFEXITED(ran->status)
        || WEXITSTATUS(ran->status) != 0)
        return ampora::fail(
            "Source request failed. " + std::string(ampora::text::trim(ampora::utf8::lossy(ran->error_output))));
    std::string_view output = ran->output;
    size_t newline = output.rfind('\n');
    if (newline == std::string_view::npos)
        return ampora::fail("The source returned no status.");
    std::string_view status = output.substr(newline + 1);
    if (status == "200") {
        auto value = ampora::json::read(output.substr(0, newline));
        if (!value)
            return ampora::fail("The source returned invalid JSON.");
        return std::move(*value);
    }
    if (status == "429")
        return ampora::fail("The provider rate limit was reached (HTTP 429). Request this day again later.");
    return ampora::fail("The source request failed (HTTP " + ampora::utf8::lossy(status) + ").");
}

namespace testing {

std::filesystem::path replace_public_curl(std::filesystem::path program)
{
    std::lock_guard held(public_curl().lock);
    return std::exchange(public_curl().program, std::move(program));
}

}

}
