// Starting the companion's day mode with the person's ENTSO-E key and reading its answer.
#include "energy/snapshot/direct_entsoe.h"

#include "energy/services/provider_keys.h"
#include "energy/sources/companion.h"
#include "platform/keychain/secret.h"

#include <filesystem>
#include <string>

namespace quillon_lib::energy_snapshot::dated {

std::optional<EntsoeCapture> direct_entsoe(std::string_view day, std::string_view scope,
    const entsoe_process::ProgressCallback& progress, std::chrono::milliseconds idle_limit)
{
    // The key is asked for before the program is looked for, so without one the answer is nullopt
    // and not a warning, even when the companion is missing too.
    std::optional<ampora::keychain::Secret> key = provider_key(KeyOwner::Entsoe);
    if (!key)
        return std::nullopt;
    auto program = companion_path();
    if (!program)
        return entsoe_warning(std::string(companion_missing_text));
    ampora::process::Launch command;
    command.program = *program;
    command.arguments = { std::string(day), std::string(scope) };
    // Nothing of the program's environment reaches the companion: only its key.
    std::string key_variable = "ENTSOE_API_KEY=";
    key_variable += key->view();
    // Assigned as a whole list, which run() later extends with its own variables.
    command.environment = { std::move(key_variable) };
    std::error_code no_temp;
    // With an error_code, a temporary folder that cannot be found gives an empty path here instead
    // of an exception.
    command.working_folder = std::filesystem::temp_directory_path(no_temp);
    command.address_space_limit = companion_address_space_limit;
    auto output = entsoe_process::run(std::move(command), idle_limit, progress);
    if (!output)
        return entsoe_warning(std::move(output).error().message);
    // Reached only after the child exited with code 0. The reader's own error is replaced by one
    // fixed sentence, because the warning is meant for the person.
    auto capture = read_entsoe_capture(*output);
    if (!capture)
        return entsoe_warning(std::string(invalid_answer_text));
    return std::move(*capture);
}

}
