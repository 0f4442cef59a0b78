// The shell's own commands beside the program's: opening an outside link with the desktop's opener.
#include "app/command.h"

#include "library/original_action/folder_opener.h"

namespace quillon_lib::commands {

namespace {

// An outside link from a note, handed to the desktop's default opener. Only the main window may ask,
// and only for the addresses the configuration lets out.
Reply open_url(Invocation& invocation)
{
    auto window = TRY(invocation.window());
    auto& config = invocation.app().config();
    if (!config.permits(window, "opener", "open_url"))
        return ampora::fail("Only the main window may open links.");
    auto url = TRY(invocation.args().text("url"));
    if (!config.may_open_url(url))
        return ampora::fail("Only web, mail and telephone links can be opened.");
    static constexpr library::OpenerTexts texts { .missing = "No launcher for links was found (xdg-open or gio).",
        .late = "The link launcher",
        .failed = "The system could not open this link." };
    return to_reply(library::run_default_opener(url, std::chrono::seconds(10), texts));
}

}

std::vector<Command> shell_commands()
{
    return {
        // Waits for the launcher, at most ten seconds.
        blocking("open_url", open_url),
    };
}

}
