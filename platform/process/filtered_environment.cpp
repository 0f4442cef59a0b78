// The environment minus the secret variables.
#include "platform/process/filtered_environment.h"

#include <algorithm>

// Copies the live environment into strings the caller owns, leaving out entries whose exact name
// is in secret_variables.
extern char** environ;

namespace ampora::process {

std::vector<std::string> environment_without_secrets()
{
    std::vector<std::string> lines;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view line(*entry);
        // Without an '=' the whole entry counts as the name.
        std::string_view name = line.substr(0, line.find('='));
        if (std::ranges::find(secret_variables, name) == secret_variables.end())
            lines.emplace_back(line);
    }
    return lines;
}

}
