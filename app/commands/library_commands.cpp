// Commands of the project library.
#include "app/command.h"

namespace quillon_lib::commands {

std::vector<Command> library_commands()
{
    return {
        not_built("inspect_workspace_folders", Runs::BlockingPool),
        not_built("library_create_project", Runs::BlockingPool),
        not_built("library_delete_deliverables", Runs::BlockingPool),
        not_built("library_info", Runs::BlockingPool),
        not_built("library_open_original", Runs::BlockingPool),
        not_built("library_open_project", Runs::BlockingPool),
        not_built("library_original", Runs::BlockingPool),
        not_built("library_patch", Runs::BlockingPool),
        not_built("library_pdf_text", Runs::BlockingPool),
        not_built("library_save_pdf_page", Runs::BlockingPool),
        not_built("library_save_session", Runs::BlockingPool),
        not_built("library_save_workflow", Runs::BlockingPool),
        not_built("library_session", Runs::BlockingPool),
        not_built("library_store_records", Runs::BlockingPool),
        not_built("open_workspace_folder", Runs::BlockingPool),
    };
}

}
