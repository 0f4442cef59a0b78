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

}
