// The program's own environment without the variables that carry secrets, for children that are
// meant to get none of them.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ampora::process {

// The nine provider key variables and the TLS key log, which would hand a child the session keys.
inline constexpr std::array<std::string_view, 10> secret_variables
    = { "AGSI_API_KEY", "ALSI_API_KEY", "ENTSOE_API_KEY", "ZENTHAL_API_KEY", "FINGRID_API_KEY", "ANTHROPIC_API_KEY",
          "OPENAI_API_KEY", "NETZTRANSPARENZ_CLIENT_ID", "NETZTRANSPARENZ_CLIENT_SECRET", "SSLKEYLOGFILE" };

// "NAME=value" for every variable of the environment as it is now, except the secret ones.
[[nodiscard]] std::vector<std::string> environment_without_secrets();

}
