// Commands of the desktop services: screenshots, page text recognition and workbook copies.
#include "app/command.h"

#include "app/excel.h"
#include "app/ocr.h"
#include "app/screenshots.h"
#include "platform/shell/dialogs.h"

namespace quillon_lib::commands {

namespace asio = boost::asio;

namespace {

// g++ 12 may destroy a temporary made inside a co_await expression twice, so every argument handed
// to an awaited body below is a named local first.

asio::awaitable<Reply> capture_screenshot(Invocation& invocation)
{
    auto settings = screenshots::Settings::from_environment();
    auto taken = co_await screenshots::capture_screenshot(invocation.app(), std::move(settings));
    if (!taken)
        co_return std::unexpected(taken.error());
    co_return *taken ? (*taken)->to_json() : json::Value(nullptr);
}

Reply delete_screenshot(Invocation& invocation)
{
    auto id = TRY(invocation.args().uuid("id"));
    return to_reply(screenshots::delete_screenshot(invocation.app(), id));
}

Reply list_screenshots(Invocation& invocation)
{
    json::Value answer = json::Value::array();
    for (auto& screenshot : TRY(screenshots::list_screenshots(invocation.app())))
        answer.push_back(screenshot.to_json());
    return answer;
}

asio::awaitable<Reply> screenshot_preview(Invocation& invocation)
{
    auto id = invocation.args().uuid("id");
    if (!id)
        co_return std::unexpected(id.error());
    co_return to_reply(co_await screenshots::screenshot_preview(invocation.app(), *id));
}

asio::awaitable<Reply> recognize_pdf_page(Invocation& invocation)
{
    auto settings = ocr::Settings::from_environment();
    auto lines = co_await ocr::recognize_pdf_page(invocation.payload(), std::move(settings));
    if (!lines)
        co_return std::unexpected(lines.error());
    json::Value answer = json::Value::array();
    for (auto& line : *lines)
        answer.push_back(line.to_json());
    co_return answer;
}

asio::awaitable<Reply> save_excel_copy(Invocation& invocation)
{
    auto dialogs = ampora::shell::dialogs(invocation.app());
    co_return to_reply(co_await excel::save_excel_copy(invocation.payload(), std::move(dialogs)));
}

// A task whose small file steps run in the task itself rather than on the blocking pool.
Command in_task(std::string_view name, SyncBody body) { return Command { name, Runs::Task, std::move(body) }; }

}

std::vector<Command> desktop_commands()
{
    return {
        task("capture_screenshot", capture_screenshot),
        in_task("delete_screenshot", delete_screenshot),
        in_task("list_screenshots", list_screenshots),
        task("screenshot_preview", screenshot_preview),
        // Waits for the one recognition slot in its task, then recognises on the blocking pool.
        Command { "recognize_pdf_page", Runs::BlockingPool, TaskBody(recognize_pdf_page) },
        // Waits for the save dialog in its task, then writes on the blocking pool.
        Command { "save_excel_copy", Runs::BlockingPool, TaskBody(save_excel_copy) },
    };
}

}
