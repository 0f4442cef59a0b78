// Commands of the main window and the pane and reader windows.
#include "app/command.h"

namespace quillon_lib::commands {

std::vector<Command> window_commands()
{
    return {
        not_built("arrange_panels", Runs::Task),
        not_built("combine_panels", Runs::Task),
        not_built("dismiss_floating", Runs::Task),
        not_built("focus_panel", Runs::Task),
        not_built("panel_drop_point", Runs::MainThread),
        not_built("restore_panel_frame", Runs::Task),
        not_built("show_floating", Runs::Task),
        not_built("zoom_in", Runs::MainThread),
    };
}

}
