// The program's 75 commands, found by exact name.
#pragma once

#include "app/command.h"

#include <span>
#include <string_view>

namespace quillon_lib::commands {

// Every command, sorted by name. Built on first use; a table that does not hold exactly the
// program's command names once each stops the program, since that is a fault of the build.
std::span<const Command> command_table();

// The command with exactly this name (byte for byte), or null.
const Command* find_command(std::string_view name);

}
