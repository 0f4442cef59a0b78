// Commands of the project library.
#include "app/command.h"

#include "library/access.h"
#include "library/original_action/perform.h"

#include <sys/stat.h>

namespace quillon_lib::commands {

using library::store::Library;

static Reply library_info(Invocation& invocation)
{
    auto snapshot = TRY(library::access(invocation.app(), std::nullopt, [](Library& library) { return library.snapshot(); }));
    return std::move(snapshot).to_json();
}

static Reply library_session(Invocation& invocation)
{
    auto id = TRY(invocation.args().text("id"));
    auto expected_root = TRY(invocation.args().optional_text("expectedRoot"));
    return library::access(invocation.app(), expected_root, [&](Library& library) { return library.session(id); });
}

static Reply library_original(Invocation& invocation)
{
    auto id = TRY(invocation.args().text("id"));
    auto expected_root = TRY(invocation.args().optional_text("expectedRoot"));
    auto original = TRY(library::access(invocation.app(), expected_root, [&](Library& library) { return library.original(id); }));
    return original.to_json();
}

static Reply library_open_original(Invocation& invocation)
{
    using library::original_action::OriginalAction;
    static constexpr Variant<OriginalAction> actions[] = { { "open", OriginalAction::Open },
        { "reveal", OriginalAction::Reveal } };
    auto id = TRY(invocation.args().text("id"));
    auto action = TRY(invocation.args().choice<OriginalAction>("action", actions));
    auto expected_root = TRY(invocation.args().text("expectedRoot"));
    auto state = invocation.app().find_state<library::LibraryState>();
    if (!state)
        return ampora::fail("The library state is not available.");
    // The file is found and its identity checked under the library locks; it stays open, and the
    // path is checked against it once more right before the launcher runs, after the locks are
    // released.
    auto original = TRY(library::access(invocation.app(), expected_root,
        [&](Library& library) { return library.local_original(id); }));
    auto path = TRY(library::original_action::verify(original, action));
    auto& launcher = state->original_launcher();
    TRY(action == OriginalAction::Open ? launcher.open(path) : launcher.reveal(path));
    return json::Value(nullptr);
}

static Reply library_open_project(Invocation& invocation)
{
    auto id = TRY(invocation.args().text("id"));
    auto expected_root = TRY(invocation.args().optional_text("expectedRoot"));
    auto state = invocation.app().find_state<library::LibraryState>();
    if (!state)
        return ampora::fail("The library state is not available.");
    // The folder is found under the library locks; the launcher runs after they are released, so
    // a launcher that hangs cannot hold up every other library operation.
    auto folder = TRY(library::access(invocation.app(), expected_root, [&](Library& library) -> Result<std::filesystem::path> {
        auto path = TRY(library.project_path(id));
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0)
            return library::files::fail_os();
        return path;
    }));
    TRY(state->folder_opener().open(folder));
    return json::Value(nullptr);
}

std::vector<Command> library_commands()
{
    return {
        not_built("inspect_workspace_folders", Runs::BlockingPool),
        not_built("library_create_project", Runs::BlockingPool),
        not_built("library_delete_deliverables", Runs::BlockingPool),
        blocking("library_info", library_info),
        blocking("library_open_original", library_open_original),
        blocking("library_open_project", library_open_project),
        blocking("library_original", library_original),
        not_built("library_patch", Runs::BlockingPool),
        not_built("library_pdf_text", Runs::BlockingPool),
        not_built("library_save_pdf_page", Runs::BlockingPool),
        not_built("library_save_session", Runs::BlockingPool),
        not_built("library_save_workflow", Runs::BlockingPool),
        blocking("library_session", library_session),
        not_built("library_store_records", Runs::BlockingPool),
        not_built("open_workspace_folder", Runs::BlockingPool),
    };
}

}
