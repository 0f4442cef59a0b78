// Looks an application up as a desktop's application list does: its desktop entry among GIO's applications and its
// icon through GTK's icon theme, both found from XDG_DATA_HOME and XDG_DATA_DIRS. Prints what it found, one
// "key: value" a line; exits 1 with a sentence when the application is not listed.
#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

GAppInfo* listed_application(std::string_view desktop_id)
{
    GAppInfo* found = nullptr;
    GList* all = g_app_info_get_all();
    for (GList* item = all; item; item = item->next) {
        auto* info = G_APP_INFO(item->data);
        const char* id = g_app_info_get_id(info);
        if (!found && id && desktop_id == id && g_app_info_should_show(info))
            found = G_APP_INFO(g_object_ref(info));
    }
    g_list_free_full(all, g_object_unref);
    return found;
}

void print_icon(GtkIconTheme* theme, GIcon* icon, int size)
{
    GtkIconInfo* info = icon ? gtk_icon_theme_lookup_by_gicon(theme, icon, size, GtkIconLookupFlags(0)) : nullptr;
    const char* file = info ? gtk_icon_info_get_filename(info) : nullptr;
    std::printf("icon-%d: %s\n", size, file ? file : "");
    if (info)
        g_object_unref(info);
}

// The sizes the theme holds the icon in, -1 standing for the scalable drawing.
void print_icon_sizes(GtkIconTheme* theme, GIcon* icon)
{
    std::printf("icon-sizes:");
    if (icon && G_IS_THEMED_ICON(icon)) {
        const char* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        gint* sizes = names && names[0] ? gtk_icon_theme_get_icon_sizes(theme, names[0]) : nullptr;
        for (gint* size = sizes; size && *size; ++size)
            std::printf(" %d", *size);
        g_free(sizes);
    }
    std::printf("\n");
}

// What a launch starts: the entry's command line split as GIO splits it to start the program.
std::string launched_program(GAppInfo* app)
{
    const char* line = g_app_info_get_commandline(app);
    gchar** argv = nullptr;
    std::string program;
    if (line && g_shell_parse_argv(line, nullptr, &argv, nullptr) && argv[0])
        program = argv[0];
    g_strfreev(argv);
    return program;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: desktop_lookup <desktop id>\n");
        return 2;
    }
    GAppInfo* app = listed_application(argv[1]);
    if (!app) {
        std::fprintf(stderr, "%s is not in the application list.\n", argv[1]);
        return 1;
    }
    const char* wm_class = g_desktop_app_info_get_startup_wm_class(G_DESKTOP_APP_INFO(app));
    std::printf("name: %s\n", g_app_info_get_name(app));
    std::printf("launches: %s\n", launched_program(app).c_str());
    std::printf("startup-wm-class: %s\n", wm_class ? wm_class : "");
    GIcon* icon = g_app_info_get_icon(app);
    GtkIconTheme* theme = gtk_icon_theme_new();
    for (int size : { 16, 48, 256 })
        print_icon(theme, icon, size);
    print_icon_sizes(theme, icon);
    g_object_unref(theme);
    g_object_unref(app);
    return 0;
}
