// One curl request whose secret part (a header line or a form body) travels on standard input only:
// the child gets the environment without any provider variable or the TLS key log, its standard
// error is discarded, and its standard output is capped by the program, because curl's own size
// limit applies only to answers that announce their length. The curl program is the one of
// `fetch_public`.
#pragma once

#include "platform/keychain/secret.h"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::supplemental {

enum class KeyedFailure {
    // curl could not be started.
    NotStarted,
    // Waiting for curl failed.
    WaitFailed,
    // The input was not written whole, curl ended unsuccessfully, or more than the answer limit and
    // its status line arrived (curl was then killed).
    Unreached,
};

struct KeyedRequest {
    // Everything after the program's name; never a secret.
    std::vector<std::string> arguments;
    // What curl reads from standard input ("@-"); wiped once written.
    ampora::keychain::Secret input;
    // The largest body accepted; the output may hold a newline and a three-digit status more.
    size_t answer_limit = 0;
};

// curl's whole standard output when it ran to a successful end.
[[nodiscard]] std::expected<std::string, KeyedFailure> run_keyed_curl(KeyedRequest request);

// The output of "--write-out" "\n%{http_code}" split at its last newline; none without one.
struct StatusAnswer {
    std::string_view body;
    std::string_view status;
};
[[nodiscard]] std::optional<StatusAnswer> split_status(std::string_view output);

}
