// XDG folder resolution.
#include "platform/paths/folders.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ampora::paths {

namespace fs = std::filesystem;

Result<fs::path> home_folder()
{
    // An empty or relative HOME is passed over like a missing one: "work" falls through to the
    // password database.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return fs::path(home);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return fs::path(entry->pw_dir);
    return fail("The home folder could not be determined.");
}

static Result<fs::path> base_folder(const char* variable, const char* fallback_below_home)
{
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return fs::path(value);
    // With the variable unset and HOME=/home/u, ".local/share" gives /home/u/.local/share.
    return TRY(home_folder()) / fallback_below_home;
}

static Result<fs::path> make_canonical(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder.parent_path(), error);
    // Only this last folder gets mode 0700; an existing one keeps its mode. An error creating the
    // parents is not checked above because mkdir then fails and reports it.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Error failure = os_error(errno);
        failure.message = "Could not create " + folder.string() + ": " + failure.message;
        return fail(std::move(failure));
    }
    // Needs an existing folder, so it follows the creation; symbolic links are resolved here.
    fs::path canonical = fs::canonical(folder, error);
    if (error)
        return fail("Could not resolve " + folder.string() + ": " + error.message());
    return canonical;
}

Result<Folders> resolve_folders(std::string_view identifier)
{
    Folders folders;
    folders.app_data = TRY(make_canonical(TRY(base_folder("XDG_DATA_HOME", ".local/share")) / identifier));
    folders.cache = TRY(make_canonical(TRY(base_folder("XDG_CACHE_HOME", ".cache")) / identifier));
    return folders;
}

}
