// The windowed shell's native dialogs: GTK message dialogs with the program's buttons and the GTK
// save dialog, shown on the UI thread while the asking task waits without holding a thread.
#pragma once

#include "platform/shell/dialogs.h"

namespace ampora::shell {

class GtkDialogs final : public Dialogs {
public:
    boost::asio::awaitable<std::optional<std::string>> message(MessageDialog dialog) override;
    boost::asio::awaitable<Result<std::optional<std::filesystem::path>>> save(SaveDialog dialog) override;
};

// Shows why the program cannot start in an error window of its own, on the UI thread once the
// toolkit is up, and returns when the person closes it: started from the desktop, the program has
// no terminal for its standard error.
void show_start_failure(const std::string& title, const std::string& message);

}
