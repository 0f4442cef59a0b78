// Member access for Codex's messages.
#include "agent/adapters/codex/message_fields.h"

namespace pellam_agent::codex {

// Looks up members without throwing or inserting, so a missing member, a value that is no object
// and a value of the wrong kind all come back as nothing or null. The other lookups go through
// field(), whose pointer leads into the message itself and must not outlive it.
const ampora::json::Value* field(const ampora::json::Value& value, std::string_view key)
{
    if (!value.is_object())
        return nullptr;
    auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

const ampora::json::Value& field_or_null(const ampora::json::Value& value, std::string_view key)
{
    // Static, because the caller receives a reference to it.
    static const ampora::json::Value null_value;
    const auto* found = field(value, key);
    return found ? *found : null_value;
}

std::optional<std::string> text_field(const ampora::json::Value& value, std::string_view key)
{
    const auto* found = field(value, key);
    if (!found || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::optional<uint64_t> as_unsigned(const ampora::json::Value& value)
{
    if (value.is_number_unsigned())
        return value.get<uint64_t>();
    // A signed 5 gives 5, while -1 gives nothing instead of wrapping round to a huge id.
    if (value.is_number_integer() && value.get<int64_t>() >= 0)
        return static_cast<uint64_t>(value.get<int64_t>());
    return std::nullopt;
}

std::optional<std::string> answer_error(const ampora::json::Value& message)
{
    const auto* error = field(message, "error");
    if (!error || error->is_null())
        return std::nullopt;
    // An `error` that is a bare string has no members, so it also gets the fixed sentence.
    return text_field(*error, "message").value_or("Codex answered with an error.");
}

}
