// The GTK shell's inner state, shared by its files: the web context, the windows by label and the
// UI-thread hand-over.
#pragma once

#include "platform/shell/gtk_shell.h"
#include "platform/shell/ui_thread.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <future>
#include <map>
#include <thread>

namespace ampora::shell {

struct GtkWebWindow {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    // Pop-up windows only: the address they were opened with and their navigation guard.
    std::string opened_with;
    std::function<bool(std::string_view url)> may_navigate;
};

struct GtkShell::Impl {
    GtkShellOptions options;
    ShellHooks hooks;
    // The thread that created the shell, which must run its loop.
    UiThread ui_thread;
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;
    WebKitSettings* settings = nullptr;
    GtkAccelGroup* accelerators = nullptr;
    std::map<std::string, GtkWebWindow, std::less<>> windows;
    // The menu bar's items by id, while they exist.
    std::map<std::string, GtkWidget*, std::less<>> menu_items;
    uint64_t next_event_id = 0;
    bool quitting = false;

    GtkWebWindow* find(std::string_view label)
    {
        auto found = windows.find(label);
        return found == windows.end() ? nullptr : &found->second;
    }
    std::string label_of(WebKitWebView* view) const
    {
        for (auto& [label, window] : windows)
            if (window.view == view)
                return label;
        return {};
    }

    WebKitWebView* new_view(WebKitWebView* related);
    void adopt(const std::string& label, GtkWindow* window, WebKitWebView* view);
    void update_look();
    // The default menu's own items: quit, about, editing, minimize, full screen.
    void builtin_item(std::string_view id);
    void evaluate(WebKitWebView* view, const std::string& message);
};

// Runs `work` on the UI thread later, from any thread, without waiting.
inline void post_to_ui(std::function<void()> work)
{
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Runs `work` on the UI thread and waits for its result; at once when already there. The check
// names the caller: GLib runs the work on the calling thread when no loop owns the main context.
template<typename Work>
auto on_ui(GtkShell::Impl& impl, Work work, std::source_location where = std::source_location::current())
    -> std::invoke_result_t<Work&>
{
    using Value = std::invoke_result_t<Work&>;
    if (impl.ui_thread.is_current())
        return work();
    std::packaged_task<Value()> task([&impl, &work, where] {
        assert_ui_thread(impl.ui_thread, where);
        return work();
    });
    auto done = task.get_future();
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
            (*static_cast<std::packaged_task<Value()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        &task);
    return done.get();
}

}
