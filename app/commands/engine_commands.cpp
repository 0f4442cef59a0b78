// Commands of the workspace tree engine.
#include "app/command.h"

namespace quillon_lib::commands {

std::vector<Command> engine_commands()
{
    return {
        not_built("query_workspace", Runs::BlockingPool),
        not_built("read_catalog", Runs::MainThread),
    };
}

}
