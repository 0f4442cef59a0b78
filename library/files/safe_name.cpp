// The name rule.
#include "library/files/safe_name.h"

#include "platform/text/utf8.h"

namespace quillon_lib::library::files {

static bool white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

ampora::Result<void> safe_name(std::string_view name)
{
    // Bytes that are not UTF-8 cannot be checked against the rule, so they are refused with it.
    if (!ampora::utf8::valid(name))
        return ampora::fail(invalid_name_text);
    bool blank = true;
    bool control = false;
    size_t position = 0;
    while (position < name.size()) {
        char32_t c = *ampora::utf8::next(name, position);
        if (!white_space(c))
            blank = false;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            control = true;
    }
    if (blank || name == "." || name == "..")
        return ampora::fail(invalid_name_text);
    if (name.find_first_of("/:\\") != std::string_view::npos || control || name.size() > 255)
        return ampora::fail(invalid_name_text);
    return {};
}

// Most names are printable ASCII, which the rule allows unless blank, a dot name or holding a
// separator: one pass over the bytes decides them.
static bool plain_safe_name(std::string_view name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    bool blank = true;
    for (char c : name) {
        if (c < 0x20 || c > 0x7E || c == '/' || c == ':' || c == '\\')
            return false;
        blank = blank && c == ' ';
    }
    return !blank;
}

bool visible_name(std::string_view name)
{
    return !name.starts_with('.') && (plain_safe_name(name) || safe_name(name).has_value());
}

}
