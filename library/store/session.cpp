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
        return ampora::fail("Unknown file");
    if (!entry->second.path.starts_with("Sessions/"))
        return ampora::fail("Expected a session");
    auto parent = TRY(project.locate(item_id));
    auto bytes = TRY(parent.folder.bytes(parent.leaf, editor_limit));
    auto session = TRY(parse(bytes));
    if (!session.is_object())
        return ampora::fail("Unsupported session JSON");
    session["id"] = std::string(item_id);
    TRY(validate_session(session, item_id));
    return session;
}

}
