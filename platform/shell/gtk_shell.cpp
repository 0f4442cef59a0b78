// The windowed shell: web context with persistent website data and the sandbox on, the
// ampora://localhost/ scheme (assets and commands), windows, pop-ups, menus and events to pages.
#include "platform/shell/gtk_shell_impl.h"

#include "platform/shell/gtk_scheme_request.h"
#include "platform/shell/page_messages.h"

#include <glib-unix.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdio>

namespace ampora::shell {

namespace {

// Drives the GTK side of the program. A request from a page passes through the router, then the
// invoke hook, and its reply is finished on the UI thread, directly or by a posted task. Windows
// live in a table keyed by label: adopting a window fills it, destroying one empties it, and
// losing the last ends the main loop. Events and channel messages travel the other way, as scripts
// evaluated in the views. That table, the hooks and the menu items are shared without locks, so
// work from other threads is posted to the UI thread first.
void finish(WebKitURISchemeRequest* request, Response answer)
{
    // The bytes are read from the shared body itself, which they keep alive until WebKit is done.
    std::string_view body = answer.body_text();
    auto* bytes = g_bytes_new_with_free_func(
        body.data(), body.size(), [](gpointer kept) { delete static_cast<SharedText*>(kept); },
        new SharedText(std::move(answer.body)));
    // The stream takes its own reference to the bytes and the response one to the stream, so the
    // unrefs at the end drop just this function's shares.
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(body.size()));
    // A 304 goes with its status and an empty body: the page tells "unchanged" by the status.
    webkit_uri_scheme_response_set_status(response, guint(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, scheme_media_type(answer).c_str());
    // The response takes ownership of the header list, so it is not unreffed here.
    webkit_uri_scheme_response_set_http_headers(response, scheme_response_headers(answer));
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Works in two stages: the head is routed first, so a refused request is answered without reading
// its body; then the body is read and turned into a call. A Response from either stage ends the
// request here.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data)
{
    auto& impl = *static_cast<GtkShell::Impl*>(data);
    RequestRouter router = RequestRouter::window(impl.options.bodies);
    RequestHead head = scheme_head(webkit_uri_scheme_request_get_uri(request),
        webkit_uri_scheme_request_get_http_method(request), webkit_uri_scheme_request_get_http_headers(request),
        impl.label_of(webkit_uri_scheme_request_get_web_view(request)));
    // Until an invoke handler is installed, the router is told that the program is still starting.
    auto decision = router.route(head, impl.hooks.invoke ? Readiness::Ready : Readiness::Starting);
    if (auto* answer = std::get_if<Response>(&decision)) {
        finish(request, std::move(*answer));
        return;
    }
    ReadBody plan = std::move(std::get<ReadBody>(decision));
    // Text that is not a number gives 0 here, which does no harm: the value only sizes a
    // reservation in read_scheme_body.
    std::optional<uint64_t> declared;
    if (auto length = head.headers.find("content-length"); length != head.headers.end())
        declared = std::strtoull(length->second.c_str(), nullptr, 10);
    // The caller owns the returned stream, hence the unref after reading. It is null when the
    // request has no body.
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    auto [read, body] = read_scheme_body(stream, plan.limit, declared);
    if (stream)
        g_object_unref(stream);
    auto call = router.call(std::move(plan), std::move(body), read);
    if (auto* refusal = std::get_if<Response>(&call)) {
        finish(request, std::move(*refusal));
        return;
    }
    Request invocation = std::move(std::get<Request>(call));
    // The command may answer long after this handler has returned, so the request is kept alive by
    // an extra reference that `deliver` drops after finishing it.
    g_object_ref(request);
    GtkShell::Impl* owner = &impl;
    invocation.reply = ReplySlot([owner, request](Reply reply) {
        // The reply is turned into text on the thread that answers; finishing the WebKit request
        // is left to the UI thread.
        auto deliver = [request, text = reply_text(std::move(reply))]() mutable {
            finish(request, RequestRouter::answer(std::move(text)));
            g_object_unref(request);
        };
        // In-place commands answer before the handler returns; everything else comes back later.
        if (std::this_thread::get_id() == owner->ui_thread)
            deliver();
        else
            post_to_ui(std::move(deliver));
    });
    impl.hooks.invoke(std::move(invocation));
}

// The URI is null before a view has loaded anything; callers get an empty string instead.
std::string view_uri(WebKitWebView* view)
{
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

// Returning FALSE leaves the decision to WebKit, TRUE says it was made here. Windows without a
// `may_navigate` rule are not restricted.
gboolean on_decide_policy(
    WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto& impl = *static_cast<GtkShell::Impl*>(data);
    GtkWebWindow* window = impl.find(impl.label_of(view));
    if (!window || !window->may_navigate)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Allows just navigation inside the view itself. A new-window request from a window with a
    // rule falls through and is ignored whatever its address.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && window->may_navigate(uri))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data)
{
    auto& impl = *static_cast<GtkShell::Impl*>(data);
    GtkWebWindow* window = impl.find(impl.label_of(view));
    const char* title = webkit_web_view_get_title(view);
    // A page without a title leaves the window's present one in place, such as the title chosen
    // when the pop-up was created.
    if (window && title)
        gtk_window_set_title(window->window, title);
}

void on_ready_to_show(WebKitWebView* view, gpointer data)
{
    // The page's requested size and position; the window stays hidden until a panel command shows it.
    auto& impl = *static_cast<GtkShell::Impl*>(data);
    GtkWebWindow* window = impl.find(impl.label_of(view));
    if (!window)
        return;
    // Stays zero where the page asked for nothing. A size needs both dimensions; a position of 0,0
    // counts as not requested and leaves placement to the window manager.
    GdkRectangle geometry {};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
    if (geometry.width > 0 && geometry.height > 0)
        gtk_window_set_default_size(window->window, geometry.width, geometry.height);
    if (geometry.x != 0 || geometry.y != 0)
        gtk_window_move(window->window, geometry.x, geometry.y);
}

// Answers window.open: returning null opens nothing, returning a view lets WebKit load the
// requested address into it. The main window alone may open pop-ups, and the popup hook decides
// which addresses are accepted and under what label.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data)
{
    auto& impl = *static_cast<GtkShell::Impl*>(data);
    if (impl.label_of(view) != "main" || !impl.hooks.popup)
        return nullptr;
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto main_url = view_uri(view);
    if (!uri || main_url.empty())
        return nullptr;
    auto chosen = impl.hooks.popup(uri, main_url);
    // A label in use is refused, since adopting it again would overwrite the record of the open
    // window.
    if (!chosen || impl.find(chosen->label))
        return nullptr;
    // WebKit requires the view returned from "create" to be related to the one that asked.
    WebKitWebView* popup = impl.new_view(view);
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, chosen->title.c_str());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(popup));
    gtk_widget_show(GTK_WIDGET(popup));
    // Adopting resets the record's address and navigation rule, so both are filled in afterwards.
    // The lookup that follows cannot fail because the label has just been inserted.
    impl.adopt(chosen->label, window, popup);
    GtkWebWindow& record = *impl.find(chosen->label);
    record.opened_with = uri;
    record.may_navigate = std::move(chosen->may_navigate);
    g_signal_connect(popup, "decide-policy", G_CALLBACK(on_decide_policy), &impl);
    g_signal_connect(popup, "notify::title", G_CALLBACK(on_title_changed), &impl);
    g_signal_connect(popup, "ready-to-show", G_CALLBACK(on_ready_to_show), &impl);
    return GTK_WIDGET(popup);
}

// TRUE stops GTK from destroying the window, so the hook can veto a close. Without a hook, or for
// a window not in the table, the close goes ahead.
gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer data)
{
    auto& impl = *static_cast<GtkShell::Impl*>(data);
    for (auto& [label, window] : impl.windows)
        if (GTK_WIDGET(window.window) == widget)
            return impl.hooks.close_requested && impl.hooks.close_requested(label) ? TRUE : FALSE;
    return FALSE;
}

// Reached for a window closed by the person as well as one destroyed by the program, so the
// bookkeeping is done here and not in on_delete.
void on_destroy(GtkWidget* widget, gpointer data)
{
    auto& impl = *static_cast<GtkShell::Impl*>(data);
    // Copied out of the table because the hook still needs the name after its entry has been
    // erased.
    std::string label;
    for (auto& [name, window] : impl.windows)
        if (GTK_WIDGET(window.window) == widget)
            label = name;
    if (label.empty())
        return;
    // Erased before the hook runs, so a hook that looks at the windows no longer finds this one.
    impl.windows.erase(label);
    if (impl.hooks.destroyed)
        impl.hooks.destroyed(label);
    // The flag is set by each path that ends the loop, which keeps gtk_main_quit from being called
    // twice.
    if (impl.windows.empty() && !impl.quitting) {
        impl.quitting = true;
        gtk_main_quit();
    }
}

gboolean on_focus_changed(GtkWidget*, GdkEvent*, gpointer data)
{
    // Focus moves between our windows through an out-then-in pair: look once the loop is idle.
    g_idle_add(
        [](gpointer impl) -> gboolean {
            static_cast<GtkShell::Impl*>(impl)->update_look();
            return G_SOURCE_REMOVE;
        },
        data);
    // FALSE lets GTK's own focus handling continue.
    return FALSE;
}

// An automation session asking for a view gets the existing main one instead of a new window, or
// null while there is none.
WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data)
{
    auto& impl = *static_cast<GtkShell::Impl*>(data);
    GtkWebWindow* main = impl.find("main");
    return main ? main->view : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data)
{
    auto& impl = *static_cast<GtkShell::Impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, impl.options.product_name.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), data);
}

// "CmdOrCtrl+Shift+=" -> key and modifiers; false when it does not parse.
bool parse_accelerator(std::string_view text, guint& key, GdkModifierType& modifiers)
{
    // Takes modifiers off the front until no further '+' separates anything; what remains is the
    // key. "CmdOrCtrl+Shift+=" adds control, then shift, and leaves "=".
    modifiers = GdkModifierType(0);
    while (true) {
        // The search starts at the second character so that '+' can itself be the key: "Ctrl++"
        // loses "Ctrl+" and leaves "+", where no separator is found any more.
        auto plus = text.find('+', 1);
        if (plus == std::string_view::npos)
            break;
        auto part = text.substr(0, plus);
        if (part == "CmdOrCtrl" || part == "Ctrl" || part == "Control")
            modifiers = GdkModifierType(modifiers | GDK_CONTROL_MASK);
        else if (part == "Shift")
            modifiers = GdkModifierType(modifiers | GDK_SHIFT_MASK);
        else if (part == "Alt")
            modifiers = GdkModifierType(modifiers | GDK_MOD1_MASK);
        else
            return false;
        text.remove_prefix(plus + 1);
    }
    // GDK knows punctuation by names such as "equal" rather than by the character, so these are
    // mapped here; other keys go through gdk_keyval_from_name.
    static const std::map<std::string_view, guint> named = { { "=", GDK_KEY_equal }, { "-", GDK_KEY_minus },
        { ",", GDK_KEY_comma }, { "+", GDK_KEY_plus }, { "0", GDK_KEY_0 } };
    if (auto found = named.find(text); found != named.end())
        key = found->second;
    else
        key = gdk_keyval_from_name(std::string(text).c_str());
    // GDK answers VoidSymbol for a name it does not know.
    return key != GDK_KEY_VoidSymbol && key != 0;
}

}

// Views share one settings object and one content manager, so the script flag and the settings
// from create() hold for pop-ups too.
WebKitWebView* GtkShell::Impl::new_view(WebKitWebView* related)
{
    if (related)
        // A related view shares its opener's web process, and with it the automation state.
        return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings", settings,
            "user-content-manager", content, nullptr));
    // The context and the automation flag can be set only while the view is being constructed, so
    // they are passed here and not assigned later.
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
        "user-content-manager", content, "is-controlled-by-automation", options.automation, nullptr));
}

// The common registration for the main window and pop-ups. The caller must make sure the label is
// free, because the assignment replaces an existing record.
void GtkShell::Impl::adopt(const std::string& label, GtkWindow* window, WebKitWebView* view)
{
    AMPORA_ASSERT_UI_THREAD(ui_thread);
    windows[label] = GtkWebWindow { window, view, {}, {} };
    // Null until the first set_menu, which adds the group to the windows that are already open.
    if (accelerators)
        gtk_window_add_accel_group(window, accelerators);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_changed), this);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_changed), this);
}

// Carries out the menu entries whose ids begin with "shell-". Quit and About work without a
// focused window; the others act on the focused one and do nothing when there is none.
void GtkShell::Impl::builtin_item(std::string_view id)
{
    AMPORA_ASSERT_UI_THREAD(ui_thread);
    GtkWebWindow* focused = nullptr;
    for (auto& [label, window] : windows)
        if (gtk_window_is_active(window.window))
            focused = &window;
    if (id == "shell-quit") {
        if (!quitting) {
            quitting = true;
            gtk_main_quit();
        }
    } else if (id == "shell-about") {
        gtk_show_about_dialog(focused ? focused->window : nullptr, "program-name", options.product_name.c_str(),
            "version", options.version.c_str(), nullptr);
    } else if (!focused) {
        return;
    } else if (id == "shell-minimize") {
        gtk_window_iconify(focused->window);
    } else if (id == "shell-fullscreen") {
        // Null while the window has no native counterpart yet, which is treated as not being
        // fullscreen.
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(focused->window));
        if (native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_FULLSCREEN))
            gtk_window_unfullscreen(focused->window);
        else
            gtk_window_fullscreen(focused->window);
    } else {
        static const std::map<std::string_view, const char*> editing = { { "shell-undo", WEBKIT_EDITING_COMMAND_UNDO },
            { "shell-redo", WEBKIT_EDITING_COMMAND_REDO }, { "shell-cut", WEBKIT_EDITING_COMMAND_CUT },
            { "shell-copy", WEBKIT_EDITING_COMMAND_COPY }, { "shell-paste", WEBKIT_EDITING_COMMAND_PASTE },
            { "shell-select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL } };
        // An id missing from the table is ignored.
        if (auto found = editing.find(id); found != editing.end())
            webkit_web_view_execute_editing_command(focused->view, found->second);
    }
}

void GtkShell::Impl::update_look()
{
    // The program counts as active while one of its windows has the focus. Translucency needs a
    // compositor; without one every window stays as it is.
    bool active = std::ranges::any_of(windows, [](auto& entry) { return gtk_window_is_active(entry.second.window); });
    for (auto& [label, window] : windows) {
        // Evaluated per window, and written even when nothing changed: 0.64 when none has the
        // focus on a composited screen, otherwise 1.0, which also restores windows once focus
        // returns.
        bool translucent = !active && gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(window.window)));
        gtk_widget_set_opacity(GTK_WIDGET(window.window), translucent ? 0.64 : 1.0);
    }
}

// The message is pasted into the script as source text, so it must be a valid JavaScript
// expression such as JSON. A page that has not installed its receiver yet skips the call, and that
// message is not repeated.
void GtkShell::Impl::evaluate(WebKitWebView* view, const std::string& message)
{
    AMPORA_ASSERT_UI_THREAD(ui_thread);
    std::string script = "window.__amporaReceive && window.__amporaReceive(" + message + ");";
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
}

GtkShell::GtkShell(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

GtkShell::~GtkShell()
{
    // Created by set_menu, so it is null if no menu was ever set.
    if (m_impl->accelerators)
        g_object_unref(m_impl->accelerators);
    if (m_impl->settings)
        g_object_unref(m_impl->settings);
    if (m_impl->content)
        g_object_unref(m_impl->content);
}

Result<std::shared_ptr<GtkShell>> GtkShell::create(GtkShellOptions options)
{
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    std::string data = impl->options.data_folder + "/webkit";
    std::string cache = impl->options.cache_folder + "/webkit";
    // The folders come from the options, so storage written by pages survives a restart as long as
    // the same folders are given.
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    impl->context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    // Agent-written scripts run in the page: keep the web process sandboxed.
    webkit_web_context_set_sandbox_enabled(impl->context, TRUE);
    webkit_web_context_set_cache_model(impl->context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Used as the callbacks' user data. Moving the unique_ptr into the shell below leaves the
    // object at the same address, so the pointer stays valid for the shell's lifetime.
    Impl* raw = impl.get();
    webkit_web_context_register_uri_scheme(impl->context, "ampora", on_scheme_request, raw, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl->context);
    // Pages of this scheme count as a secure context, and the scheme may take part in cross-origin
    // requests under CORS rules.
    webkit_security_manager_register_uri_scheme_as_secure(security, "ampora");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ampora");
    if (impl->options.automation) {
        webkit_web_context_set_automation_allowed(impl->context, TRUE);
        g_signal_connect(impl->context, "automation-started", G_CALLBACK(on_automation_started), raw);
    }

    impl->content = webkit_user_content_manager_new();
    // Runs before the page's own scripts, so they can test the flag from their first line.
    // Subframes do not get it.
    WebKitUserScript* flag = webkit_user_script_new("window.__AMPORA_DESKTOP__ = true;",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(impl->content, flag);
    // The content manager keeps its own reference to the script.
    webkit_user_script_unref(flag);

    impl->settings = webkit_settings_new();
    // The page opens its pane windows after awaiting commands, outside the click's own turn.
    webkit_settings_set_javascript_can_open_windows_automatically(impl->settings, TRUE);
    webkit_settings_set_enable_developer_extras(impl->settings, FALSE);
    return std::shared_ptr<GtkShell>(new GtkShell(std::move(impl)));
}

// The order matters: the locale, backend and program name calls must come before gtk_init_check to
// take effect on it, and the rest before a window is created.
Result<void> GtkShell::initialise_toolkit(const ToolkitIdentity& identity)
{
    // Numbers are written locale-free, but GTK would switch the whole process to the user's locale.
    gtk_disable_setlocale();
    // Placing pane windows needs X11; in a Wayland session that means XWayland when it is there.
    gdk_set_allowed_backends("x11,*");
    g_set_prgname(std::string(identity.application_id).c_str());
    // Unlike gtk_init, this returns on failure instead of ending the process, so the caller can
    // report the reason.
    if (!gtk_init_check(nullptr, nullptr))
        return fail("the display could not be opened");
    gdk_set_program_class(std::string(identity.window_class).c_str());
    // Found in the icon theme once the program is installed; a build tree's windows go without.
    gtk_window_set_default_icon_name(std::string(identity.application_id).c_str());
    return {};
}

void GtkShell::quit_on_signals()
{
    // GLib runs this from the main loop rather than inside the signal handler, so it may call
    // ordinary code. Staying installed, it also takes a repeated signal, which the quitting flag
    // makes harmless.
    auto quit = +[](gpointer data) -> gboolean {
        static_cast<GtkShell*>(data)->quit();
        return G_SOURCE_CONTINUE;
    };
    g_unix_signal_add(SIGINT, quit, this);
    g_unix_signal_add(SIGTERM, quit, this);
}

void GtkShell::set_hooks(ShellHooks hooks)
{
    AMPORA_ASSERT_UI_THREAD(m_impl->ui_thread);
    // Hooks without an invoke handler keep the one already installed, so a handler set earlier
    // through set_invoke_handler is not lost when the others are replaced.
    if (!hooks.invoke)
        hooks.invoke = std::move(m_impl->hooks.invoke);
    m_impl->hooks = std::move(hooks);
}

// Once a handler is in place, on_scheme_request reports the program as ready to the router.
void GtkShell::set_invoke_handler(InvokeHandler handler)
{
    AMPORA_ASSERT_UI_THREAD(m_impl->ui_thread);
    m_impl->hooks.invoke = std::move(handler);
}

Result<void> GtkShell::open_main_window(const WebWindowSpec& spec)
{
    AMPORA_ASSERT_UI_THREAD(m_impl->ui_thread);
    if (m_impl->find(spec.label))
        return fail("a window with the label `" + spec.label + "` already exists");
    WebKitWebView* view = m_impl->new_view(nullptr);
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, spec.title.c_str());
    gtk_window_set_default_size(window, int(spec.width), int(spec.height));
    if (spec.min_width > 0 || spec.min_height > 0) {
        GdkGeometry hints {};
        // One minimum may be given without the other: 400 by 0 becomes 400 by 1, since a size hint
        // should be at least one pixel.
        hints.min_width = std::max(int(spec.min_width), 1);
        hints.min_height = std::max(int(spec.min_height), 1);
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // Packed from the end so that set_menu can later put the bar at the start, above the view.
    gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    m_impl->adopt(spec.label, window, view);
    // Connected to this view and not to pop-ups, which therefore have no handler for opening
    // windows of their own.
    g_signal_connect(view, "create", G_CALLBACK(on_create), m_impl.get());
    // Loaded after adoption, so the page's first requests can already be matched to the window's
    // label.
    webkit_web_view_load_uri(view, (std::string(page_origin) + "/" + spec.url).c_str());
    gtk_widget_show_all(GTK_WIDGET(window));
    return {};
}

// Builds the bar from the entries and packs it into the main window, which must already be open:
// without it the call does nothing.
void GtkShell::set_menu(const MenuBar& menu)
{
    AMPORA_ASSERT_UI_THREAD(m_impl->ui_thread);
    GtkWebWindow* main = m_impl->find("main");
    if (!main)
        return;
    // The group is made once and handed to the windows open now; adopt gives it to those that come
    // later.
    if (!m_impl->accelerators) {
        m_impl->accelerators = gtk_accel_group_new();
        for (auto& [label, window] : m_impl->windows)
            gtk_window_add_accel_group(window.window, m_impl->accelerators);
    }
    GtkWidget* bar = gtk_menu_bar_new();
    // A std::function, so that the lambda can call itself by name for submenus nested to any
    // depth.
    std::function<void(GtkMenuShell*, const std::vector<MenuEntry>&)> fill
        = [&](GtkMenuShell* shell, const std::vector<MenuEntry>& entries) {
              for (auto& entry : entries) {
                  GtkWidget* widget = nullptr;
                  if (entry.kind == MenuEntry::Kind::Separator) {
                      widget = gtk_separator_menu_item_new();
                  } else {
                      widget = gtk_menu_item_new_with_label(entry.text.c_str());
                      if (entry.kind == MenuEntry::Kind::Submenu) {
                          GtkWidget* submenu = gtk_menu_new();
                          gtk_menu_set_accel_group(GTK_MENU(submenu), m_impl->accelerators);
                          fill(GTK_MENU_SHELL(submenu), entry.children);
                          gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
                      } else {
                          // The widget owns this copy of the id and frees it with itself, so the
                          // callbacks do not depend on the entries still existing.
                          g_object_set_data_full(G_OBJECT(widget), "ampora-id", g_strdup(entry.id.c_str()), g_free);
                          // Makes the item reachable for menu handles. An item added later under
                          // the same id takes over the entry.
                          m_impl->menu_items[entry.id] = widget;
                          // The entry is removed only while it still points at this widget, so
                          // destroying an old item does not drop a newer one with the same id.
                          g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget* gone, gpointer data) {
                              auto& impl = *static_cast<Impl*>(data);
                              const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(gone), "ampora-id"));
                              if (auto found = impl.menu_items.find(std::string_view(id ? id : ""));
                                  found != impl.menu_items.end() && found->second == gone)
                                  impl.menu_items.erase(found);
                          }),
                              m_impl.get());
                          // The "shell-" prefix splits the ids: those are handled by builtin_item,
                          // the rest go to the program's hook if it has one.
                          g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer data) {
                              auto& impl = *static_cast<Impl*>(data);
                              const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "ampora-id"));
                              if (id && std::string_view(id).starts_with("shell-"))
                                  impl.builtin_item(id);
                              else if (id && impl.hooks.menu_chosen)
                                  impl.hooks.menu_chosen(id);
                          }),
                              m_impl.get());
                          guint key = 0;
                          GdkModifierType modifiers {};
                          // An accelerator that does not parse leaves the item usable, just
                          // without a shortcut.
                          if (!entry.accelerator.empty() && parse_accelerator(entry.accelerator, key, modifiers))
                              gtk_widget_add_accelerator(
                                  widget, "activate", m_impl->accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
                      }
                      gtk_widget_set_sensitive(widget, entry.enabled);
                  }
                  gtk_menu_shell_append(shell, widget);
              }
          };
    fill(GTK_MENU_SHELL(bar), menu);
    // The window's only child is the vertical box made by open_main_window.
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(main->window));
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    // The window may be on screen already, and widgets added to it later stay hidden until they
    // are shown.
    gtk_widget_show_all(bar);
}

namespace {

// An item of the menu bar found by its id at each change, so a handle outliving its menu is harmless.
class GtkMenuItemHandle final : public MenuItem {
public:
    // Holds the shell's state by reference, so a handle may outlive its menu but not the shell.
    GtkMenuItemHandle(GtkShell::Impl& impl, std::string id)
        : m_impl(impl)
        , m_id(std::move(id))
    {
    }
    Result<void> set_text(std::string_view text) override
    {
        AMPORA_ASSERT_UI_THREAD(m_impl.ui_thread);
        // A failed lookup returns its error from here, before any widget is touched.
        GtkWidget* widget = TRY(find());
        gtk_menu_item_set_label(GTK_MENU_ITEM(widget), std::string(text).c_str());
        return {};
    }
    Result<void> set_enabled(bool enabled) override
    {
        AMPORA_ASSERT_UI_THREAD(m_impl.ui_thread);
        GtkWidget* widget = TRY(find());
        gtk_widget_set_sensitive(widget, enabled);
        return {};
    }

private:
    // Looks the widget up afresh instead of keeping a pointer: destroyed items leave the table, so
    // a hit is a live widget.
    Result<GtkWidget*> find() const
    {
        auto found = m_impl.menu_items.find(m_id);
        if (found == m_impl.menu_items.end())
            return fail("menu item `" + m_id + "` not found");
        return found->second;
    }
    GtkShell::Impl& m_impl;
    std::string m_id;
};

}

// Creates a handle, not a widget: the item must already be in a menu given to set_menu, otherwise
// the first change fails with "not found".
Result<std::shared_ptr<MenuItem>> GtkShell::create_item(std::string_view id, std::string_view text, bool enabled)
{
    // The lambda's result is returned here, so it has finished by then and may capture the
    // arguments by reference.
    return on_ui(*m_impl, [&]() -> Result<std::shared_ptr<MenuItem>> {
        auto item = std::make_shared<GtkMenuItemHandle>(*m_impl, std::string(id));
        TRY(item->set_text(text));
        TRY(item->set_enabled(enabled));
        return std::shared_ptr<MenuItem>(item);
    });
}

// Nothing means there is no such window; an empty string means the window exists but has no
// address yet.
std::optional<std::string> GtkShell::url_of(std::string_view label)
{
    return on_ui(*m_impl, [&]() -> std::optional<std::string> {
        GtkWebWindow* window = m_impl->find(label);
        if (!window)
            return std::nullopt;
        return view_uri(window->view);
    });
}

void GtkShell::post(std::function<void()> work) { post_to_ui(std::move(work)); }

// Blocks until one of the quitting paths calls gtk_main_quit.
void GtkShell::run()
{
    AMPORA_ASSERT_UI_THREAD(m_impl->ui_thread);
    gtk_main();
}

void GtkShell::quit()
{
    // Posted so that the flag is read and set on the UI thread, whichever thread asks to quit.
    post([impl = m_impl.get()] {
        if (!impl->quitting) {
            impl->quitting = true;
            gtk_main_quit();
        }
    });
}

void GtkShell::emit(std::optional<std::string_view> window, std::string_view event, const json::Value& payload)
{
    // The views may refer to text that is gone by the time the posted task runs, so it captures
    // owned copies.
    std::optional<std::string> only = window ? std::optional<std::string>(std::string(*window)) : std::nullopt;
    post([impl = m_impl.get(), only, name = std::string(event), payload] {
        // The id is taken on the UI thread, so the counter needs no lock. Windows receiving the
        // same event see the same id.
        std::string message = event_message(name, impl->next_event_id++, payload);
        for (auto& [label, entry] : impl->windows)
            if (!only || label == *only)
                impl->evaluate(entry.view, message);
    });
}

void GtkShell::channel_message(const std::string& page, uint64_t channel, const json::Value& envelope)
{
    // The text is built before posting, so the envelope need not outlive this call.
    post([impl = m_impl.get(), page, message = channel_message_text(channel, envelope)] {
        // The window may have closed in the meantime; the message is then dropped.
        if (GtkWebWindow* window = impl->find(page))
            impl->evaluate(window->view, message);
    });
}

}
