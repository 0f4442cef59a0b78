// The application handle every command may be given: configuration, folders, managed state,
// events to pages and the UI thread.
#pragma once

#include "platform/config/app_config.h"
#include "platform/paths/folders.h"
#include "platform/shell/managed_state.h"
#include "platform/shell/page_link.h"
#include "platform/shell/ui_thread.h"

#include <functional>
#include <memory>

namespace ampora::shell {

class Application {
public:
    using UiPoster = std::function<void(std::function<void()>)>;

    Application(config::AppConfig config, std::shared_ptr<PageLink> link, UiPoster post_to_ui)
        : m_config(std::move(config))
        , m_link(std::move(link))
        , m_post_to_ui(std::move(post_to_ui))
    {
    }

    const config::AppConfig& config() const { return m_config; }
    ManagedState& state() { return m_state; }

    template<typename T>
    std::shared_ptr<T> find_state() const
    {
        return m_state.find<T>();
    }

    // Set by the setup step once the folders are resolved.
    void set_folders(paths::Folders folders) { m_folders = std::move(folders); }
    const paths::Folders& folders() const { return m_folders; }

    // Events to every page, or to the pages of one window. Safe from any thread.
    void emit(std::string_view event, const json::Value& payload) { m_link->emit(std::nullopt, event, payload); }
    void emit_to(std::string_view window, std::string_view event, const json::Value& payload)
    {
        m_link->emit(window, event, payload);
    }

    const std::shared_ptr<PageLink>& page_link() const { return m_link; }

    // Runs `work` on the UI thread.
    void post_to_ui(std::function<void()> work) const { m_post_to_ui(std::move(work)); }
    // The thread that built the application, unless the loop's thread claims it.
    UiThread& ui_thread() { return m_ui_thread; }
    const UiThread& ui_thread() const { return m_ui_thread; }

private:
    config::AppConfig m_config;
    std::shared_ptr<PageLink> m_link;
    UiPoster m_post_to_ui;
    ManagedState m_state;
    paths::Folders m_folders;
    UiThread m_ui_thread;
};

}
