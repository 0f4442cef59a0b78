// Joining and checking the command table.
#include "app/command_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quillon_lib::commands {

namespace {

// The program's commands; the shell's own come on top.
constexpr size_t program_command_count = 75;

std::vector<Command> build_table()
{
    std::vector<Command> table;
    for (auto part : { window_commands, credential_commands, desktop_commands, library_commands, engine_commands,
             energy_commands, infrastructure_commands, agent_commands, shell_commands }) {
        // Each part returns a fresh vector, so its entries can be moved out.
        auto commands = part();
        std::move(commands.begin(), commands.end(), std::back_inserter(table));
    }
    // Sorting comes first: adjacent_find sees repeats only between neighbours, and find_command's
    // binary search relies on the same order.
    std::sort(table.begin(), table.end(), [](auto& a, auto& b) { return a.name < b.name; });
    bool repeated = std::adjacent_find(table.begin(), table.end(), [](auto& a, auto& b) { return a.name == b.name; })
        != table.end();
    size_t command_count = program_command_count + shell_commands().size();
    // The size alone would miss one name lost and another repeated.
    if (table.size() != command_count || repeated) {
        std::fprintf(stderr, "The command table holds %zu commands%s; expected %zu distinct names.\n", table.size(),
            repeated ? " with repeats" : "", command_count);
        std::abort();
    }
    return table;
}

}

std::span<const Command> command_table()
{
    // Built once, even with concurrent first calls, and kept until exit, so spans and pointers
    // into it stay valid.
    static const std::vector<Command> table = build_table();
    return table;
}

const Command* find_command(std::string_view name)
{
    auto table = command_table();
    auto it = std::lower_bound(
        table.begin(), table.end(), name, [](const Command& c, std::string_view n) { return c.name < n; });
    // lower_bound gives the first name not below the wanted one: `zoom_i` lands on `zoom_in`, so
    // equality must still be checked.
    if (it == table.end() || it->name != name)
        return nullptr;
    return &*it;
}

}
