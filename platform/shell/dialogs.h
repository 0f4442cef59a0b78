// Native dialogs as the program asks for them: message alerts with custom buttons and the save
// dialog. The windowed shell shows them on the UI thread; without windows there is nothing to
// show them on, and tests answer them themselves.
#pragma once

#include "platform/error.h"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ampora::shell {

class Application;

enum class DialogLevel { Info, Warning, Error };

struct MessageDialog {
    std::string title;
    std::string message;
    DialogLevel level = DialogLevel::Info;
    // Custom buttons in order; none means a single OK button.
    std::vector<std::string> buttons;
};

struct SaveDialog {
    std::string title;
    std::string suggested_name;
    std::string filter_name;
    std::vector<std::string> extensions;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Shows the alert, attached to no window, and waits without holding a thread. Answers the text
    // of the chosen button, or nothing when the alert was closed another way.
    virtual boost::asio::awaitable<std::optional<std::string>> message(MessageDialog dialog) = 0;

    // Shows the save dialog on its own and waits. Answers the chosen path, nothing when the person
    // cancelled, or why the dialog could not be shown.
    virtual boost::asio::awaitable<Result<std::optional<std::filesystem::path>>> save(SaveDialog dialog) = 0;
};

// Without windows no dialog can be shown: an alert counts as closed without a choice (an update
// offer is therefore not accepted), and the save dialog answers that it cannot be shown.
class HeadlessDialogs final : public Dialogs {
public:
    boost::asio::awaitable<std::optional<std::string>> message(MessageDialog dialog) override;
    boost::asio::awaitable<Result<std::optional<std::filesystem::path>>> save(SaveDialog dialog) override;
};

// The dialogs registered with the application, or the headless ones.
[[nodiscard]] std::shared_ptr<Dialogs> dialogs(const Application& app);

}
