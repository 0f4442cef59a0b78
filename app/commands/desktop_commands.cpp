// Commands of the desktop services: screenshots, page text recognition and workbook copies.
#include "app/command.h"

namespace quillon_lib::commands {

std::vector<Command> desktop_commands()
{
    return {
        not_built("capture_screenshot", Runs::Task),
        not_built("delete_screenshot", Runs::Task),
        not_built("list_screenshots", Runs::Task),
        not_built("screenshot_preview", Runs::Task),
        not_built("recognize_pdf_page", Runs::BlockingPool),
        not_built("save_excel_copy", Runs::BlockingPool),
    };
}

}
