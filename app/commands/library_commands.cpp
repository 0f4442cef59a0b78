// Commands of the project library.
#include "app/command.h"

#include "library/access.h"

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

static Reply library_create_project(Invocation& invocation)
{
    auto name = TRY(invocation.args().text("name"));
    auto color = TRY(invocation.args().text("color"));
    auto expected_root = TRY(invocation.args().optional_text("expectedRoot"));
    auto snapshot = TRY(library::access(invocation.app(), expected_root, [&](Library& library) { return library.create(name, color); }));
    return snapshot.to_json();
}

static Reply library_patch(Invocation& invocation)
{
    auto id = TRY(invocation.args().text("id"));
    auto change = TRY(invocation.args().value("change"));
    auto expected_body = TRY(invocation.args().optional_text("expectedBody"));
    auto expected_root = TRY(invocation.args().optional_text("expectedRoot"));
    auto snapshot = TRY(library::access(invocation.app(), expected_root, [&](Library& library) { return library.patch(id, change, expected_body); }));
    return snapshot.to_json();
}

static Reply library_store_records(Invocation& invocation)
{
    auto rows = TRY(invocation.args().record<std::vector<library::store::Row>>("rows", library::store::read_rows));
    auto expected_root = TRY(invocation.args().optional_text("expectedRoot"));
    auto snapshot = TRY(library::access(invocation.app(), expected_root, [&](Library& library) -> Result<library::store::Snapshot> {
        auto before = TRY(library.snapshot());
        return library.store_scanned_rows(rows, before);
    }));
    return snapshot.to_json();
}

static Reply library_save_session(Invocation& invocation)
{
    auto session = TRY(invocation.args().value("session"));
    auto expected = TRY(invocation.args().optional_value("expected"));
    auto expected_root = TRY(invocation.args().optional_text("expectedRoot"));
    TRY(library::access(invocation.app(), expected_root, [&](Library& library) { return library.save_session(session, expected); }));
    return json::Value(nullptr);
}

static Reply library_save_workflow(Invocation& invocation)
{
    using library::workflows::WorkflowPart;
    static constexpr Variant<WorkflowPart> parts[] = {
        { "instructions", WorkflowPart::Instructions },
        { "template", WorkflowPart::Template },
    };
    auto project = TRY(invocation.args().text("project"));
    auto skill = TRY(invocation.args().text("skill"));
    auto part = TRY(invocation.args().choice<WorkflowPart>("part", parts));
    auto expected = TRY(invocation.args().text("expected"));
    auto text = TRY(invocation.args().text("text"));
    auto expected_root = TRY(invocation.args().optional_text("expectedRoot"));
    TRY(library::access(invocation.app(), expected_root,
        [&](Library& library) { return library.save_workflow(project, skill, part, expected, text); }));
    return json::Value(nullptr);
}

static Reply library_delete_deliverables(Invocation& invocation)
{
    auto project = TRY(invocation.args().text("project"));
    auto revisions = TRY(invocation.args().text_object("revisions"));
    auto expected_root = TRY(invocation.args().optional_text("expectedRoot"));
    auto snapshot = TRY(library::access(invocation.app(), expected_root,
        [&](Library& library) { return library.delete_deliverables(project, revisions); }));
    return std::move(snapshot).to_json();
}

std::vector<Command> library_commands()
{
    return {
        not_built("inspect_workspace_folders", Runs::BlockingPool),
        blocking("library_create_project", library_create_project),
        blocking("library_delete_deliverables", library_delete_deliverables),
        blocking("library_info", library_info),
        not_built("library_open_original", Runs::BlockingPool),
        blocking("library_open_project", library_open_project),
        not_built("library_original", Runs::BlockingPool),
        blocking("library_patch", library_patch),
        not_built("library_pdf_text", Runs::BlockingPool),
        not_built("library_save_pdf_page", Runs::BlockingPool),
        blocking("library_save_session", library_save_session),
        blocking("library_save_workflow", library_save_workflow),
        blocking("library_session", library_session),
        blocking("library_store_records", library_store_records),
        not_built("open_workspace_folder", Runs::BlockingPool),
    };
}

}
