// Secrets of the environment the program started with: every one zeroed in the block that
// /proc/<pid>/environ shows, and three moved out of the environment before any thread exists, so no
// child can inherit them; those values live on in once-initialised snapshots.
#pragma once

#include "platform/error.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillon_lib::credentials {

// Reads `name` from the environment, keeps its value only when it is accepted key text, and
// removes the variable in every case. Fails with the system's words when removal fails.
[[nodiscard]] ampora::Result<std::optional<std::string>> take_environment_secret(const char* name);

// The provider keys' variables and those an agent program reaches its provider with.
[[nodiscard]] bool is_secret_variable(std::string_view name);

// Gives every secret variable of the start-up block a heap copy and zeroes its bytes there, then
// moves ZENTHAL_API_KEY, then NETZTRANSPARENZ_CLIENT_ID and NETZTRANSPARENZ_CLIENT_SECRET into
// their snapshots. Must run on the main thread before any other thread starts; a failed removal
// ends the process with "failed to remove environment variable ...".
void initialise_startup_secrets();

// The snapshots. Before initialisation they hold nothing.
const std::optional<std::string>& zenthal_environment_key();
const std::pair<std::optional<std::string>, std::optional<std::string>>& netz_environment_keys();

}
