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

bool visible_name(std::string_view name) { return safe_name(name).has_value() && !name.starts_with('.'); }

}
