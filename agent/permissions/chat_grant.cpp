// ChatGrant JSON, written and read.
#include "agent/permissions/chat_grant.h"

#include <array>

namespace pellam_agent::access {

namespace json = ampora::json;

// Writes the form that grant_from_json() reads, so a kind or field name must change in both.
json::Value grant_json(const ChatGrant& grant)
{
    json::Value out = json::Value::object();
    std::visit(
        [&](const auto& g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, ExactCommandGrant>) {
                out["kind"] = "exact-command";
                out["digest"] = g.digest;
            } else if constexpr (std::is_same_v<G, CommandGrant>) {
                out["kind"] = "command";
                out["command"] = g.command;
            } else if constexpr (std::is_same_v<G, EditGrant>) {
                out["kind"] = "edit";
            } else if constexpr (std::is_same_v<G, OutsideGrant>) {
                out["kind"] = "outside";
                out["folder"] = g.folder;
                // The last branch takes whatever the ones above do not, so a new alternative needs
                // a branch of its own before it or it would be written as "web".
                out["writes"] = g.writes;
            } else {
                out["kind"] = "web";
            }
        },
        grant);
    return out;
}

namespace {

// Reads one text member that must be present. The value must already be known to be an object,
// which grant_from_json() checks first.
ampora::Result<std::string> grant_text(const json::Value& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end())
        return ampora::fail(std::string("missing field `") + key + "`", ampora::ErrorKind::InvalidInput);
    if (!it->is_string())
        return ampora::fail(json::invalid_type(*it, "a string"), ampora::ErrorKind::InvalidInput);
    return it->get<std::string>();
}

}

ampora::Result<ChatGrant> grant_from_json(const json::Value& value)
{
    if (!value.is_object())
        return ampora::fail(json::invalid_type(value, "a chat grant"), ampora::ErrorKind::InvalidInput);
    // TRY hands a failure straight back to the caller, so a grant is built only from fields that
    // were read.
    auto kind = TRY(grant_text(value, "kind"));
    if (kind == "exact-command")
        return ChatGrant(ExactCommandGrant { TRY(grant_text(value, "digest")) });
    if (kind == "command")
        return ChatGrant(CommandGrant { TRY(grant_text(value, "command")) });
    if (kind == "edit")
        return ChatGrant(EditGrant {});
    if (kind == "web")
        return ChatGrant(WebGrant {});
    if (kind == "outside") {
        auto folder = TRY(grant_text(value, "folder"));
        auto writes = value.find("writes");
        // Without a boolean here the grant is refused, not read with the struct's default of
        // false.
        if (writes == value.end() || !writes->is_boolean())
            return ampora::fail("missing field `writes`", ampora::ErrorKind::InvalidInput);
        return ChatGrant(OutsideGrant { folder, writes->get<bool>() });
    }
    // This list only feeds the error message; a new kind needs a branch above as well as an entry
    // here.
    static constexpr std::array<std::string_view, 5> kinds { "exact-command", "command", "edit", "outside", "web" };
    return ampora::fail(json::unknown_variant(kind, kinds), ampora::ErrorKind::InvalidInput);
}

}
