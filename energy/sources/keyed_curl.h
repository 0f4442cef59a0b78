// One keyed request through curl: the secret part goes on standard input only, the child gets the
// environment without provider keys and TLS key log, and its answer is capped by the program
// (curl's own size limit holds only for announced lengths). The curl program is the one of
// `fetch_public`.
#pragma once

#include "platform/error.h"
#include "platform/keychain/secret.h"
#include "platform/process/capped_run.h"

#include <string>
#include <vector>

namespace quillon_lib::energy_snapshot::supplemental {

struct KeyedRequest {
    // curl's arguments, after the program name.
    std::vector<std::string> arguments;
    // Written to curl's standard input, then wiped.
    ampora::keychain::Secret input;
    // Standard output beyond this is killed off and reported as OverLimit.
    size_t output_limit = 0;
};

// Fails only when curl cannot be started; standard error is discarded.
[[nodiscard]] ampora::Result<ampora::process::CappedOutput> run_keyed_curl(KeyedRequest request);

// Whether the run ended by itself with exit status 0.
[[nodiscard]] bool curl_succeeded(const ampora::process::CappedOutput& output);

}
