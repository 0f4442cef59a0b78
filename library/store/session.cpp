// Reading one stored chat session.
#include "library/store/enumeration.h"
#include "library/store/library.h"
#include "library/store/validators.h"

namespace quillon_lib::library::store {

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
        return ampora::fail("The session file " + project.name() + "/" + entry->second.path + " is damaged ("
            + parsed.error().message + ").");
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
    auto stored = TRY(parse(TRY(parent->folder.bytes(parent->leaf, editor_limit))));
    if (!stored.is_object())
        return ampora::fail("Unsupported session JSON");
    stored["id"] = item_id;
    if (!expected || !ampora::json::equal(*expected, stored))
        return ampora::fail("Session changed", ampora::ErrorKind::Stale);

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
