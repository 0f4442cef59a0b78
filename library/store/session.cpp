// Reading one stored chat session.
#include "library/files/damaged_name.h"
#include "library/store/enumeration.h"
#include "library/store/library.h"
#include "library/store/validators.h"

namespace quillon_lib::library::store {

namespace {

std::string damaged_session(const Project& project, const Entry& entry, const std::string& problem)
{
    return "The session file " + project.name() + "/" + entry.path + " is damaged (" + problem
        + "). Saving the chat replaces it and keeps the damaged copy beside it.";
}

// The kept copy is hidden, so that the listing takes it for no chat of its own.
std::string kept_session_name(std::string_view leaf)
{
    std::string_view stem = leaf.ends_with(".json") ? leaf.substr(0, leaf.size() - 5) : leaf;
    return files::damaged_name("." + std::string(stem));
}

}

Result<Value> Library::session(std::string_view item_id)
{
    auto project = TRY(owning(item_id));
    auto entry = project.index().entries.find(std::string(item_id));
    if (entry == project.index().entries.end())
        return ampora::fail("Unknown file", ampora::ErrorKind::NotFound);
    if (!entry->second.path.starts_with("Sessions/"))
        return ampora::fail("Expected a session");
    auto parent = TRY(project.locate(item_id));
    auto bytes = TRY(parent.folder.bytes(parent.leaf, editor_limit));
    auto parsed = parse(bytes);
    if (!parsed)
        return ampora::fail(damaged_session(project, entry->second, parsed.error().message));
    Value session = std::move(*parsed);
    if (!session.is_object())
        return ampora::fail("Unsupported session JSON");
    session["id"] = std::string(item_id);
    TRY(validate_session(session, item_id));
    return session;
}

Result<void> Library::save_session(const Value& session, const std::optional<Value>& expected)
{
    if (!session.is_object() || !session.contains("id") || !session["id"].is_string())
        return ampora::fail("Missing id");
    std::string item_id = session["id"].get<std::string>();
    TRY(validate_session(session, item_id));
    auto project = TRY(owning(item_id));
    auto entry = project.index().entries.find(item_id);
    if (entry == project.index().entries.end())
        return ampora::fail("Unknown file", ampora::ErrorKind::NotFound);
    auto parent = TRY(project.folder().parent_if_present(entry->second.path));
    if (!parent)
        return ampora::fail("The parent folder no longer exists.", ampora::ErrorKind::NotFound);
    if (entry->second.path.size() < 9 || !entry->second.path.starts_with("Sessions/"))
        return ampora::fail("Expected a session");

    auto file = TRY(parent->folder.file(parent->leaf));
    std::string before = files::token(file.status());
    const std::string stored_bytes = TRY(parent->folder.bytes(parent->leaf, editor_limit));
    auto stored = parse(stored_bytes);
    // A save that expects nothing stored, as the page sends over a session it could not read,
    // replaces a damaged file, after keeping its bytes beside it as settings do; any other save is
    // told what is wrong with the file.
    const bool expects_nothing = !expected || expected->is_null();
    if (!stored) {
        if (!expects_nothing)
            return ampora::fail(damaged_session(project, entry->second, stored.error().message));
        TRY(parent->folder.new_file(kept_session_name(parent->leaf), stored_bytes));
    } else {
        if (!stored->is_object())
            return ampora::fail("Unsupported session JSON");
        (*stored)["id"] = item_id;
        if (expects_nothing || !ampora::json::equal(*expected, *stored))
            return ampora::fail("Session changed", ampora::ErrorKind::Stale);
    }

    std::string bytes = encode(session);
    if (bytes.size() > editor_limit)
        return ampora::fail("Session exceeds the supported size");
    auto staged = TRY(project.stage(entry->second.path, bytes, before));
    Index index = project.index();
    index.entries.at(item_id).identity = staged.identity;
    auto committed = project.commit({ staged.write }, std::move(index));
    if (!committed && committed.error().is(ampora::ErrorKind::Stale))
        return ampora::fail("Session changed", ampora::ErrorKind::Stale);
    return committed;
}

}
