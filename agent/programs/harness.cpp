// Harness names.
#include "agent/programs/harness.h"

#include <array>

namespace pellam_agent {

ampora::Result<Harness> harness_from_json(const ampora::json::Value& value)
{
    if (!value.is_string())
        return ampora::fail(ampora::json::invalid_type(value, "a harness name"), ampora::ErrorKind::InvalidInput);
    const auto& text = value.get_ref<const std::string&>();
    if (text == "claude")
        return Harness::Claude;
    if (text == "codex")
        return Harness::Codex;
    static constexpr std::array<std::string_view, 2> names { "claude", "codex" };
    return ampora::fail(ampora::json::unknown_variant(text, names), ampora::ErrorKind::InvalidInput);
}

}
