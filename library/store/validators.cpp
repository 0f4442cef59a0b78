// Session and workbook checks.
#include "library/store/validators.h"

#include "library/store/index.h"

#include <set>

namespace quillon_lib::library::store {

namespace {

// A missing key and a value of another type get the same answer. Once this returns true, the
// caller can take the key's value by string reference.
bool is_text(const Value& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string();
}

// An empty array passes, so a session with no attachments or no messages yet is accepted. The
// check is a plain function pointer, so a lambda given here cannot capture anything.
bool all_of(const Value& array, bool (*check)(const Value&))
{
    for (const auto& element : array) {
        if (!check(element))
            return false;
    }
    return true;
}

bool session_shape(const Value& session, std::string_view item_id)
{
    // The order matters: the type tests come first, because the string reference may only be taken
    // from an object whose "id" is known to be a string.
    if (!session.is_object() || !is_text(session, "id") || session["id"].get_ref<const std::string&>() != item_id)
        return false;
    auto provider = session.find("provider");
    if (provider == session.end() || !(*provider == "codex" || *provider == "claude"))
        return false;
    if (!is_text(session, "instructions") || !is_text(session, "template"))
        return false;
    auto attachments = session.find("attachments");
    if (attachments == session.end() || !attachments->is_array()
        || !all_of(*attachments, [](const Value& v) { return v.is_string(); }))
        return false;
    auto messages = session.find("messages");
    // Keys other than "text" and "role" are not looked at, so a message may carry more.
    return messages != session.end() && messages->is_array() && all_of(*messages, [](const Value& message) {
        if (!message.is_object() || !is_text(message, "text"))
            return false;
        auto role = message.find("role");
        return role != message.end() && (*role == "user" || *role == "assistant");
    });
}

bool workbook_shape(const Value& book)
{
    if (!book.is_object())
        return false;
    auto order = book.find("sheetOrder");
    auto sheets = book.find("sheets");
    auto id = book.find("id");
    // At least one sheet and a non-empty workbook id are required, while the name only has to be a
    // string and may be empty.
    if (order == book.end() || !order->is_array() || order->empty() || sheets == book.end() || !sheets->is_object()
        || id == book.end() || !id->is_string() || id->get_ref<const std::string&>().empty() || !is_text(book, "name"))
        return false;
    std::set<std::string> seen;
    for (const auto& element : *order) {
        if (!element.is_string())
            return false;
        const std::string& sheet_id = element.get_ref<const std::string&>();
        // insert reports false for an id already in the set, so an order of ["a", "a"] is refused
        // at its second entry.
        if (!seen.insert(sheet_id).second)
            return false;
        // Each id in the order must be a key of "sheets", and the sheet found there must repeat
        // that key as its own "id".
        auto sheet = sheets->find(sheet_id);
        if (sheet == sheets->end() || !sheet->is_object() || !is_text(*sheet, "id")
            || (*sheet)["id"].get_ref<const std::string&>() != sheet_id || !is_text(*sheet, "name"))
            return false;
    }
    return true;
}

}

ampora::Result<void> validate_session(const Value& session, std::string_view item_id)
{
    if (!session_shape(session, item_id))
        return ampora::fail("Unsupported session JSON");
    return {};
}

ampora::Result<void> validate_workbook(std::string_view bytes)
{
    auto book = TRY(parse(bytes));
    if (!workbook_shape(book))
        return ampora::fail("Invalid Univer workbook");
    return {};
}

}
