// The one handler the shell calls for every command request of a page.
#pragma once

#include "app/command.h"
#include "platform/shell/application.h"
#include "platform/shell/invoke.h"

namespace quillon_lib {

enum class Taken {
    Yes,
    // Not one of the program's commands: the shell answers "Command <name> not found".
    No,
};

// Called on the UI thread. The five light commands run in place; every other command becomes one
// task on the async runtime and is answered from there. Each taken request is answered exactly once.
Taken dispatch(ampora::shell::Application& app, ampora::shell::Request request);

// Runs one known command as the table says (in place or as a task) and answers its request once.
void run_command(ampora::shell::Application& app, const commands::Command& command, ampora::shell::Request request);

// The shell's answer to a name that is not a command, the name cut and made valid UTF-8 as refusals quote text.
std::string command_not_found(std::string_view name);

}
