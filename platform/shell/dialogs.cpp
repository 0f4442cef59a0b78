// Dialog lookup and the headless answers.
#include "platform/shell/dialogs.h"

#include "platform/shell/application.h"

namespace ampora::shell {

// Supplies the dialogs used when no windowed implementation is registered: alerts finish at once
// without a choice, and saving finishes with an error. The lookup prefers a Dialogs found in the
// application's state.
boost::asio::awaitable<std::optional<std::string>> HeadlessDialogs::message(MessageDialog) { co_return std::nullopt; }

boost::asio::awaitable<Result<std::optional<std::filesystem::path>>> HeadlessDialogs::save(SaveDialog)
{
    co_return std::unexpected(Error { "The save dialog cannot be shown because Ampora is running without windows." });
}

std::shared_ptr<Dialogs> dialogs(const Application& app)
{
    if (auto registered = app.find_state<Dialogs>())
        return registered;
    // Built on first use, then shared by later callers.
    static auto headless = std::make_shared<HeadlessDialogs>();
    return headless;
}

}
