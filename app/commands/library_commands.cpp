// Commands of the project library.
#include "app/command.h"

#include "library/access.h"
#include "library/original_action/perform.h"
#include "library/reader_cache/page_text_cache.h"
#include "library/settings_folders.h"

#include <sys/stat.h>

namespace quillon_lib::commands {

using library::store::Library;

// The folders are walked every time, so that changes made outside are seen; a page that holds the
// listing's text already (its tag in If-None-Match) is told so instead of being sent it again. The
// listing is kept in the cache folder too, for the first listing of the next start.
static Reply library_info(Invocation& invocation)
{
    // Carries the text and its tag out of the locked section as a pair, so both describe the same
    // listing.
    struct Listed {
        ampora::shell::SharedText text;
        std::string tag;
    };
    // The lambda names its return type because TRY returns an error early while the last line
    // returns a `Listed`; deduction would not accept both.
    auto listed = TRY(library::access(invocation.app(), std::nullopt, [&](Library& library) -> Result<Listed> {
        auto text = TRY(library.snapshot_text());
        // Has to be computed before `text` is moved into the result on the next line.
        std::string tag = library.listing_tag(*text);
        return Listed { std::move(text), std::move(tag) };
    }));
    // The request headers go along because the page's If-None-Match value is in them. The answer
    // is built after the library access has ended.
    return ampora::shell::tagged_answer(std::move(listed.text), std::move(listed.tag), invocation.payload().headers);
}

// Hands the library's result back directly, so a failed lookup becomes the command's error.
// `expectedRoot` may be left out here, while commands such as `library_open_original` and
// `library_delete_deliverables` require it.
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
    // Only the lookup runs inside the access; the JSON text is written from the returned value
    // afterwards.
    auto original
        = TRY(library::access(invocation.app(), expected_root, [&](Library& library) { return library.original(id); }));
    return Answer::written(original.json_text());
}

static Reply library_open_original(Invocation& invocation)
{
    using library::original_action::OriginalAction;
    // The strings are the names the page sends. A third action also needs its own branch at the
    // launcher call below, which treats everything but `Open` as `Reveal`.
    static constexpr Variant<OriginalAction> actions[]
        = { { "open", OriginalAction::Open }, { "reveal", OriginalAction::Reveal } };
    auto id = TRY(invocation.args().text("id"));
    auto action = TRY(invocation.args().choice<OriginalAction>("action", actions));
    // Required, unlike in `library_original`: a request without it fails before any file is looked
    // up or launcher started.
    auto expected_root = TRY(invocation.args().text("expectedRoot"));
    // Looked up before the library is accessed, so a missing state fails early and no file is
    // opened for nothing.
    auto state = invocation.app().find_state<library::LibraryState>();
    if (!state)
        return ampora::fail("The library state is not available.");
    // The file is found and its identity checked under the library locks; it stays open, and the
    // path is checked against it once more right before the launcher runs, after the locks are
    // released.
    auto original = TRY(
        library::access(invocation.app(), expected_root, [&](Library& library) { return library.local_original(id); }));
    // `original` stays in scope until the function returns, so the file it holds open is still
    // open while the launcher is being called.
    auto path = TRY(library::original_action::verify(original, action));
    auto& launcher = state->original_launcher();
    TRY(action == OriginalAction::Open ? launcher.open(path) : launcher.reveal(path));
    return json::Value(nullptr);
}

// The text is read under the library access and turned into JSON after it. `revision` and `digest`
// are both required and are passed on unchanged for the reader cache to judge.
static Reply library_pdf_text(Invocation& invocation)
{
    auto id = TRY(invocation.args().text("id"));
    auto expected_root = TRY(invocation.args().text("expectedRoot"));
    auto revision = TRY(invocation.args().text("revision"));
    auto digest = TRY(invocation.args().text("digest"));
    // Leaving this out is the same as sending 0, through the `value_or(0)` below; a sent 12 is
    // passed on as 12.
    auto after_page = TRY(invocation.args().optional_whole_number("afterPage"));
    auto text = TRY(library::access(invocation.app(), expected_root, [&](Library& library) {
        return library::reader_cache::pdf_text(library, id, revision, digest, after_page.value_or(0));
    }));
    return text.to_json();
}

// Counterpart of `library_pdf_text`: takes the same id, root, revision and digest, and stores one
// page under them.
static Reply library_save_pdf_page(Invocation& invocation)
{
    using library::reader_cache::PdfPage;
    auto id = TRY(invocation.args().text("id"));
    auto expected_root = TRY(invocation.args().text("expectedRoot"));
    auto revision = TRY(invocation.args().text("revision"));
    auto digest = TRY(invocation.args().text("digest"));
    // Parsed before the library is accessed, so a malformed page is refused without taking the
    // library locks.
    auto page = TRY(invocation.args().record<PdfPage>("page", library::reader_cache::page_argument));
    return to_reply(library::access(invocation.app(), expected_root,
        [&](Library& library) { return library::reader_cache::save_pdf_page(library, id, revision, digest, page); }));
}

namespace settings_folders = library::settings_folders;

// Shared by the inspecting and the opening command, so both work from the same list of folders.
// The list is built anew on each call, and the library locks are released when it returns.
static Result<std::vector<settings_folders::Folder>> workspace_folders(
    Invocation& invocation, const std::optional<std::string>& project_id)
{
    const auto& folders = invocation.app().folders();
    // An empty path means the folder is not known yet. Going on would build the list from empty
    // base paths, so the request fails instead.
    if (folders.app_data.empty() || folders.cache.empty())
        return ampora::fail("The application folders are not resolved yet.");
    // The first two fields are deliberately given the same folder; only the cache has a separate
    // one.
    settings_folders::AppFolders app { folders.app_data, folders.app_data, folders.cache };
    return library::access(invocation.app(), std::nullopt,
        [&](Library& library) { return settings_folders::workspace_folders(library, project_id, app); });
}

static Reply inspect_workspace_folders(Invocation& invocation)
{
    auto project_id = TRY(invocation.args().optional_text("projectId"));
    // Starts as an array so that an empty list is answered as `[]` and not as null.
    json::Value list = json::Value::array();
    for (const auto& folder : TRY(workspace_folders(invocation, project_id)))
        list.push_back(folder.to_json());
    return list;
}

// Accepts a folder id, never a path: the path to open comes from the application's own listing.
static Reply open_workspace_folder(Invocation& invocation)
{
    // Built once, on the first call; the language makes that initialisation safe when several pool
    // threads arrive together.
    static const auto ids = [] {
        std::array<Variant<settings_folders::FolderId>, settings_folders::folder_id_names.size()> ids {};
        // The position in `folder_id_names` becomes the enumerator's value, so the name at index 2
        // stands for the enumerator equal to 2. The names must therefore keep the enumeration's
        // order, with values starting at 0 and no gaps.
        for (size_t i = 0; i < ids.size(); ++i)
            ids[i] = { settings_folders::folder_id_names[i], static_cast<settings_folders::FolderId>(i) };
        return ids;
    }();
    auto id = TRY(invocation.args().choice<settings_folders::FolderId>("id", ids));
    auto project_id = TRY(invocation.args().optional_text("projectId"));
    auto state = invocation.app().find_state<library::LibraryState>();
    if (!state)
        return ampora::fail("The library state is not available.");
    // The id is resolved against a listing made for this request, not against the one the page
    // last saw. Both TRYs can end the command: one when listing fails, the other when the chosen
    // folder cannot be opened.
    auto path = TRY(settings_folders::openable(TRY(workspace_folders(invocation, project_id)), id));
    // The locks are released by now; a folder that vanished since the listing is reported by stat.
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        return ampora::fail_os();
    TRY(state->folder_opener().open(path));
    return json::Value(nullptr);
}

// Opens a project's folder by its id. Unlike `open_workspace_folder`, it checks that the path
// exists while still inside the library access.
static Reply library_open_project(Invocation& invocation)
{
    auto id = TRY(invocation.args().text("id"));
    auto expected_root = TRY(invocation.args().optional_text("expectedRoot"));
    auto state = invocation.app().find_state<library::LibraryState>();
    if (!state)
        return ampora::fail("The library state is not available.");
    // The folder is found under the library locks; the launcher runs after they are released, so
    // a launcher that hangs cannot hold up every other library operation.
    auto folder
        = TRY(library::access(invocation.app(), expected_root, [&](Library& library) -> Result<std::filesystem::path> {
              auto path = TRY(library.project_path(id));
              struct stat status { };
              // stat leaves its reason in errno, so no other call should come between it and
              // `fail_os`.
              if (::stat(path.c_str(), &status) != 0)
                  return ampora::fail_os();
              return path;
          }));
    // `folder` is a copy of the path owned by this function, so it needs nothing from the library
    // once the access has ended.
    TRY(state->folder_opener().open(folder));
    return json::Value(nullptr);
}

// Answers the snapshot that `create` returns, as JSON text, so the page gets the resulting state
// in the same reply.
static Reply library_create_project(Invocation& invocation)
{
    auto name = TRY(invocation.args().text("name"));
    auto color = TRY(invocation.args().text("color"));
    auto expected_root = TRY(invocation.args().optional_text("expectedRoot"));
    auto snapshot = TRY(library::access(
        invocation.app(), expected_root, [&](Library& library) { return library.create(name, color); }));
    return Answer::written(snapshot.json_text());
}

// `change` is passed on as plain JSON, and `patch` decides what it may contain. The two
// expectations go to different places: the root to `access`, the body to `patch`, where it is
// handled under the same locks as the write.
static Reply library_patch(Invocation& invocation)
{
    auto id = TRY(invocation.args().text("id"));
    auto change = TRY(invocation.args().value("change"));
    auto expected_body = TRY(invocation.args().optional_text("expectedBody"));
    auto expected_root = TRY(invocation.args().optional_text("expectedRoot"));
    auto snapshot = TRY(library::access(
        invocation.app(), expected_root, [&](Library& library) { return library.patch(id, change, expected_body); }));
    return Answer::written(snapshot.json_text());
}

static Reply library_store_records(Invocation& invocation)
{
    // The rows are converted as a whole before the library is accessed, so one unreadable row
    // refuses the request with nothing stored.
    auto rows = TRY(invocation.args().record<std::vector<library::store::Row>>("rows", library::store::read_rows));
    auto expected_root = TRY(invocation.args().optional_text("expectedRoot"));
    auto snapshot = TRY(
        library::access(invocation.app(), expected_root, [&](Library& library) -> Result<library::store::Snapshot> {
            // The snapshot and the store share one access, so no other library operation can slip
            // between them and make `before` stale. If the snapshot fails, nothing is stored.
            auto before = TRY(library.snapshot());
            return library.store_scanned_rows(rows, before);
        }));
    return Answer::written(snapshot.json_text());
}

// Takes no separate id, unlike `library_session`; the session value is all the library gets to
// identify it by.
static Reply library_save_session(Invocation& invocation)
{
    auto session = TRY(invocation.args().value("session"));
    // Optional: a caller may save without saying which earlier session it expects to replace.
    auto expected = TRY(invocation.args().optional_value("expected"));
    auto expected_root = TRY(invocation.args().optional_text("expectedRoot"));
    TRY(library::access(
        invocation.app(), expected_root, [&](Library& library) { return library.save_session(session, expected); }));
    return json::Value(nullptr);
}

static Reply library_save_workflow(Invocation& invocation)
{
    using library::workflows::WorkflowPart;
    // Names the page may send for `part`; each maps to one enumerator.
    static constexpr Variant<WorkflowPart> parts[] = {
        { "instructions", WorkflowPart::Instructions },
        { "template", WorkflowPart::Template },
    };
    auto project = TRY(invocation.args().text("project"));
    auto skill = TRY(invocation.args().text("skill"));
    auto part = TRY(invocation.args().choice<WorkflowPart>("part", parts));
    // Required along with the new text, so a caller has to state what it believes it is replacing.
    // Arguments are read in order and the first bad one ends the command, before the library is
    // touched.
    auto expected = TRY(invocation.args().text("expected"));
    auto text = TRY(invocation.args().text("text"));
    auto expected_root = TRY(invocation.args().text("expectedRoot"));
    TRY(library::access(invocation.app(), expected_root,
        [&](Library& library) { return library.save_workflow(project, skill, part, expected, text); }));
    return json::Value(nullptr);
}

// Deletes within one project and answers the snapshot that results. The project, the revisions and
// the root are all required, so an incomplete request deletes nothing.
static Reply library_delete_deliverables(Invocation& invocation)
{
    auto project = TRY(invocation.args().text("project"));
    // A JSON object whose values are texts, not a list; it reaches the library unchanged.
    auto revisions = TRY(invocation.args().text_object("revisions"));
    auto expected_root = TRY(invocation.args().text("expectedRoot"));
    auto snapshot = TRY(library::access(invocation.app(), expected_root,
        [&](Library& library) { return library.delete_deliverables(project, revisions); }));
    return Answer::written(snapshot.json_text());
}

// The handlers above are static, so this table is the only way to reach them: a new one does
// nothing until it is listed here under the name the page sends.
std::vector<Command> library_commands()
{
    // Every entry is `blocking` because the handlers take the library locks, touch the disk or
    // wait for a launcher. With `in_place` they would hold up the dispatcher's caller for that
    // long.
    return {
        blocking("inspect_workspace_folders", inspect_workspace_folders),
        blocking("library_create_project", library_create_project),
        blocking("library_delete_deliverables", library_delete_deliverables),
        blocking("library_info", library_info),
        blocking("library_open_original", library_open_original),
        blocking("library_open_project", library_open_project),
        blocking("library_original", library_original),
        blocking("library_patch", library_patch),
        blocking("library_pdf_text", library_pdf_text),
        blocking("library_save_pdf_page", library_save_pdf_page),
        blocking("library_save_session", library_save_session),
        blocking("library_save_workflow", library_save_workflow),
        blocking("library_session", library_session),
        blocking("library_store_records", library_store_records),
        blocking("open_workspace_folder", open_workspace_folder),
    };
}

}
