// Commands of the desktop services: screenshots, page text recognition and workbook copies.
#include "app/command.h"

#include "app/ocr.h"

namespace quillon_lib::commands {

namespace asio = boost::asio;

namespace {

asio::awaitable<Reply> recognize_pdf_page(Invocation& invocation)
{
    // A named local: g++ 12 may destroy a temporary made inside a co_await expression twice.
    auto settings = ocr::Settings::from_environment();
    auto lines = co_await ocr::recognize_pdf_page(invocation.payload(), std::move(settings));
    if (!lines)
        co_return std::unexpected(lines.error());
    json::Value answer = json::Value::array();
    for (auto& line : *lines)
        answer.push_back(line.to_json());
    co_return answer;
}

}

std::vector<Command> desktop_commands()
{
    return {
        not_built("capture_screenshot", Runs::Task),
        not_built("delete_screenshot", Runs::Task),
        not_built("list_screenshots", Runs::Task),
        not_built("screenshot_preview", Runs::Task),
        // Waits for the one recognition slot in its task, then recognises on the blocking pool.
        Command { "recognize_pdf_page", Runs::BlockingPool, TaskBody(recognize_pdf_page) },
        not_built("save_excel_copy", Runs::BlockingPool),
    };
}

}
