// GTK message and save dialogs; each answer is handed back to the waiting task's executor.
#include "platform/shell/gtk_dialogs.h"

#include "platform/shell/gtk_shell_impl.h"

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace ampora::shell {

namespace {

namespace asio = boost::asio;

// Runs `show` on the UI thread; the task resumes once `show` has called its `done` with the answer.
template<typename T>
asio::awaitable<T> answered_on_ui(std::function<void(std::function<void(T)>)> show)
{
    // Turns the callback style into an awaitable: the handler stands for the suspended coroutine,
    // and calling it with a T makes the co_await yield that value.
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(T)>(
        [show = std::move(show)](auto handler) mutable {
            // The handler can be moved but not copied, while std::function demands copyable
            // callables, so it lives behind a shared_ptr that the nested lambdas can copy.
            auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
            post_to_ui([show = std::move(show), waiting]() mutable {
                show([waiting](T answer) {
                    // The answer arrives inside a GTK callback on the UI thread. Posting to the
                    // handler's own executor resumes the coroutine there instead of running its
                    // continuation within that callback.
                    auto executor = asio::get_associated_executor(*waiting);
                    asio::post(
                        executor, [waiting, answer = std::move(answer)]() mutable { (*waiting)(std::move(answer)); });
                });
            });
        },
        asio::use_awaitable);
}

// Connects "response" to `on_response`, which is called once and then released with the dialog.
void on_response(GtkWidget* dialog, std::function<void(int)> respond)
{
    // The signal connection owns this copy: the closure's destroy notify deletes it when the
    // handler is disconnected, which happens at the latest when the dialog goes away.
    auto* held = new std::function<void(int)>(std::move(respond));
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog*, int response, gpointer data) {
            (*static_cast<std::function<void(int)>*>(data))(response);
        }),
        held, +[](gpointer data, GClosure*) { delete static_cast<std::function<void(int)>*>(data); }, GConnectFlags(0));
}

GtkMessageType message_type(DialogLevel level)
{
    switch (level) {
    case DialogLevel::Warning:
        return GTK_MESSAGE_WARNING;
    case DialogLevel::Error:
        return GTK_MESSAGE_ERROR;
    case DialogLevel::Info:
        // Info shares the final return, which also gives the function a result for a value outside
        // the enumeration.
        break;
    }
    return GTK_MESSAGE_INFO;
}

}

void show_start_failure(const std::string& title, const std::string& message)
{
    // The text goes through "%s" so that a percent sign in it is not read as a format directive.
    GtkWidget* dialog = gtk_message_dialog_new(
        nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    // Runs a nested main loop until the dialog is answered, so this works before gtk_main has been
    // entered.
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

asio::awaitable<std::optional<std::string>> GtkDialogs::message(MessageDialog request)
{
    using Answer = std::optional<std::string>;
    co_return co_await answered_on_ui<Answer>([request](std::function<void(Answer)> done) {
        GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(request.level),
            request.buttons.empty() ? GTK_BUTTONS_OK : GTK_BUTTONS_NONE, "%s", request.message.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
        // The index doubles as the response id: two buttons answer 0 and 1. GTK's predefined
        // responses are negative, so the two ranges cannot collide.
        for (size_t index = 0; index < request.buttons.size(); ++index)
            gtk_dialog_add_button(GTK_DIALOG(dialog), request.buttons[index].c_str(), int(index));
        on_response(dialog, [dialog, request, done](int response) {
            Answer answer;
            // Closing the window sends a negative response that matches neither branch, which
            // leaves the answer empty.
            if (response >= 0 && size_t(response) < request.buttons.size())
                answer = request.buttons[size_t(response)];
            else if (response == GTK_RESPONSE_OK && request.buttons.empty())
                answer = "OK";
            // Answer first: destroying the dialog releases this handler.
            done(std::move(answer));
            gtk_widget_destroy(dialog);
        });
        gtk_widget_show(dialog);
    });
}

asio::awaitable<Result<std::optional<std::filesystem::path>>> GtkDialogs::save(SaveDialog request)
{
    using Answer = Result<std::optional<std::filesystem::path>>;
    co_return co_await answered_on_ui<Answer>([request](std::function<void(Answer)> done) {
        GtkWidget* dialog = gtk_file_chooser_dialog_new(request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE,
            "_Cancel", GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        // The chooser asks about an existing file itself, before it reports acceptance.
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
        if (!request.extensions.empty()) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, request.filter_name.c_str());
            // An extension is given without its dot: "csv" becomes the pattern "*.csv". A file
            // matching one of the patterns passes the filter.
            for (auto& extension : request.extensions)
                gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
            gtk_file_chooser_add_filter(chooser, filter);
        }
        on_response(dialog, [dialog, done](int response) {
            std::optional<std::filesystem::path> chosen;
            if (response == GTK_RESPONSE_ACCEPT) {
                // The name is a fresh allocation, or null when the choice has no local path. Null
                // leaves `chosen` empty, the same answer as a cancel.
                if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                    chosen = std::filesystem::path(name);
                    g_free(name);
                }
            }
            // A cancel is a successful Result holding no path, not an error.
            done(Answer(std::move(chosen)));
            gtk_widget_destroy(dialog);
        });
        // Returns at once, unlike gtk_dialog_run, so the UI loop keeps serving the windows until
        // "response" arrives.
        gtk_widget_show(dialog);
    });
}

}
