// Resolving and checking the library files of an agent turn.
#include "library/agent_files.h"

#include "library/access.h"

namespace quillon_lib::library {

using ampora::fail;
using ampora::json::Value;
namespace fs = std::filesystem;

namespace {

// Marks the item ids of energy captures; what follows it becomes the name in the title of a
// message context entry.
constexpr std::string_view capture_prefix = "disk-item-energy-capture-";

// The components of `path` after those of `folder`, when `path` lies inside it.
std::optional<fs::path> inside(const fs::path& path, const fs::path& folder)
{
    // Walks both paths component by component, so "/lib/Alphabet" is not inside "/lib/Alpha". The
    // comparison is of text only; nothing is looked up on disk.
    auto part = path.begin();
    for (const auto& component : folder) {
        // A trailing separator yields an empty last component: "/lib/Alpha/" ends in "". Skipping
        // these on both sides lets either spelling match.
        if (component.empty())
            continue;
        while (part != path.end() && part->empty())
            ++part;
        if (part == path.end() || *part != component)
            return std::nullopt;
        ++part;
    }
    fs::path rest;
    for (; part != path.end(); ++part) {
        if (!part->empty())
            rest /= *part;
    }
    // A path equal to the folder does not count as inside it, so a returned value has at least one
    // component.
    if (rest.empty())
        return std::nullopt;
    return rest;
}

bool names_item(const Value& list, std::string_view id)
{
    for (const auto& element : list) {
        if (element.is_string() && element.get_ref<const std::string&>() == id)
            return true;
    }
    return false;
}

bool has_context_for(const Value& context, std::string_view id)
{
    for (const auto& entry : context) {
        if (entry.is_object() && entry.contains("id") && entry["id"].is_string()
            && entry["id"].get_ref<const std::string&>() == id)
            return true;
    }
    return false;
}

}

// Tries the project folder first, then the library around it. For the project "/lib/Alpha",
// "/lib/Alpha/Sources/a.md" becomes "Sources/a.md" and "/lib/Beta/Sources/a.md" becomes
// "../Beta/Sources/a.md".
Result<AgentFile> AgentFile::relative_to(AgentFile file, const fs::path& project_folder)
{
    if (auto rest = inside(file.path, project_folder)) {
        file.path = std::move(*rest);
        return file;
    }
    // "/lib/Alpha/" has the parent "/lib" too.
    fs::path folder = project_folder.has_filename() ? project_folder : project_folder.parent_path();
    fs::path library_root = folder.parent_path();
    // Both "/" and a bare name such as "Alpha" lack a parent folder that could serve as the
    // library root.
    if (folder.empty() || folder == folder.root_path() || library_root.empty())
        return fail("Project library location unavailable.");
    if (auto rest = inside(file.path, library_root)) {
        // One ".." is enough, because library_root is the direct parent of the project folder.
        file.path = fs::path("..") / *rest;
        return file;
    }
    return fail("File is outside the project library.");
}

Value AgentFile::to_json() const
{
    Value value = Value::object();
    value["id"] = id;
    value["path"] = path.string();
    return value;
}

// Keeps the order of the ids and is all or nothing: the first id that cannot be found or attached
// ends the call with an error.
Result<std::vector<AgentFile>> attachment_files(store::Library& library, const std::vector<std::string>& ids)
{
    std::vector<AgentFile> files;
    files.reserve(ids.size());
    for (const auto& id : ids) {
        fs::path path = TRY(library.local_original(id)).path;
        // Below the root: the project folder of any project, then Sources or Deliverables.
        auto rest = inside(path, library.root());
        // "<root>/Alpha/Sources/a.md" gives "Alpha", "Sources", "a.md", so the kind of folder is
        // at index 1. A path outside the root gives no parts and is refused below.
        std::vector<fs::path> parts
            = rest ? std::vector<fs::path>(rest->begin(), rest->end()) : std::vector<fs::path>();
        if (parts.size() < 2 || (parts[1] != "Sources" && parts[1] != "Deliverables"))
            return fail("Only sources and deliverables can be attached.");
        files.push_back(AgentFile { id, std::move(path) });
    }
    return files;
}

// Ties the session to the project, but not the attachments, which may come from other projects of
// the same library.
Result<ResolvedFiles> resolve_agent_files(store::Library& library, std::string_view project_id,
    std::string_view session_id, const std::vector<std::string>& attachment_ids)
{
    fs::path project_folder = TRY(library.project_path(project_id));
    fs::path session = TRY(library.local_original(session_id)).path;
    if (!inside(session, project_folder / "Sessions"))
        return fail("The session does not belong to this project.");
    auto files = TRY(attachment_files(library, attachment_ids));
    return ResolvedFiles { std::move(project_folder), std::move(files) };
}

boost::asio::awaitable<Result<TurnFiles>> agent_files(ampora::shell::Application& app, std::string project_id,
    std::string session_id, std::vector<std::string> attachment_ids, std::string root)
{
    // A named job: g++ 12 destroys a lambda with captures twice when it is made inside co_await.
    auto job = [=](store::Library& library) -> Result<TurnFiles> {
        // Resolving the files and taking the snapshot happen in one operation, so both are read
        // under the same hold of the library locks.
        auto resolved = TRY(resolve_agent_files(library, project_id, session_id, attachment_ids));
        auto snapshot = TRY(library.snapshot());
        bool has_captures = false;
        for (const auto& item : snapshot.items) {
            if (item.project == project_id && item.id.starts_with(capture_prefix)) {
                has_captures = true;
                break;
            }
        }
        return TurnFiles { std::move(resolved.project_folder), std::move(resolved.files), has_captures };
    };
    // The root goes in as the expected root, not into the job: if the library was opened
    // elsewhere, the call fails as stale before the job runs.
    co_return co_await access_async(app, std::move(root), std::move(job));
}

// Gives the files as JSON array text with paths relative to the project folder; one file outside
// the library fails the whole list.
Result<std::string> agent_paths(const fs::path& project_folder, const std::vector<AgentFile>& files)
{
    Value list = Value::array();
    for (const auto& file : files)
        list.push_back(TRY(AgentFile::relative_to(file, project_folder)).to_json());
    return ampora::json::write(list);
}

Result<AgentFile> supply_capture(store::Library& library, std::string_view project_id, std::string_view session_id,
    std::string_view capture_id, std::string_view turn_id)
{
    // Passing the capture as the only attachment reuses the check that the session belongs to the
    // project.
    auto resolved = TRY(resolve_agent_files(library, project_id, session_id, { std::string(capture_id) }));
    if (resolved.files.empty())
        return fail("Snapshot file unavailable");
    AgentFile capture = std::move(resolved.files.front());
    // Stricter than for attachments: the id must be that of a capture and the file must lie in the
    // Sources of this very project.
    if (!capture_id.starts_with(capture_prefix) || !inside(capture.path, resolved.project_folder / "Sources"))
        return fail("Snapshot is outside this energy project");
    // Kept unchanged next to the edited copy, since save_session is given both. When the capture
    // is already recorded there is no copy and nothing is written, so a repeated call for the same
    // turn still returns the path.
    Value session = TRY(library.session(session_id));
    // The store refuses the write when the session changed since it was read here.
    if (auto updated = TRY(session_with_capture(session, capture_id, turn_id)))
        TRY(library.save_session(*updated, session));
    return AgentFile::relative_to(std::move(capture), resolved.project_folder);
}

boost::asio::awaitable<Result<AgentFile>> supply_capture(ampora::shell::Application& app, std::string project_id,
    std::string session_id, std::string capture_id, std::string turn_id)
{
    // A named job: g++ 12 destroys a lambda with captures twice when it is made inside co_await.
    auto job
        = [=](store::Library& library) { return supply_capture(library, project_id, session_id, capture_id, turn_id); };
    // No expected root is given, so this call accepts whichever root the library was opened with.
    co_return co_await access_async(app, std::nullopt, std::move(job));
}

// Works on a copy and returns it only if something changed; an empty optional means the capture
// was already recorded. An error on the way drops the copy, so no half-made edit gets out.
Result<std::optional<Value>> session_with_capture(
    const Value& session, std::string_view capture_id, std::string_view turn_id)
{
    // Each type test guards the access after it. An exception thrown here during a library
    // operation would reach Access::run and poison the state for later calls.
    bool active = session.is_object() && session.contains("pending") && session["pending"].is_string()
        && session["pending"].get_ref<const std::string&>() == turn_id;
    if (!active)
        return fail("This chat turn is no longer active");
    Value copy = session;
    Value* last = nullptr;
    if (copy.contains("messages") && copy["messages"].is_array() && !copy["messages"].empty())
        last = &copy["messages"].back();
    // The last message must be the user's; once another role has added one after it, the capture
    // is refused.
    if (!last || !last->is_object() || !last->contains("role") || (*last)["role"] != Value("user"))
        return fail("No pending user message");
    if (!last->contains("sourceInputs") || !(*last)["sourceInputs"].is_array())
        return fail("Missing source inputs");
    Value& sources = (*last)["sourceInputs"];
    if (!names_item(sources, capture_id))
        sources.push_back(std::string(capture_id));
    // A missing or null context counts as empty and is replaced by an array; another type is
    // refused below.
    if (!last->contains("context") || (*last)["context"].is_null())
        (*last)["context"] = Value::array();
    Value& context = (*last)["context"];
    if (!context.is_array())
        return fail("Invalid message context");
    // Checked apart from sourceInputs, so a message that has the id in only one of the two lists
    // gets the other entry without a duplicate.
    if (!has_context_for(context, capture_id)) {
        // "disk-item-energy-capture-abc" gives the title "Europe snapshot · abc"; an id without
        // the prefix is used whole.
        std::string_view name
            = capture_id.starts_with(capture_prefix) ? capture_id.substr(capture_prefix.size()) : capture_id;
        std::string title = "Europe snapshot · " + std::string(name);
        context.push_back(Value { { "id", std::string(capture_id) }, { "title", std::move(title) } });
    }
    if (ampora::json::equal(copy, session))
        return std::optional<Value>();
    return std::optional<Value>(std::move(copy));
}

}
