// Quoting strings without a value around them, for replies written straight as text.
#include "platform/json/append.h"

#include "platform/text/utf8.h"

#include <algorithm>

namespace ampora::json {

namespace {

// The escape each byte below 0x80 needs; 0 where it is written as it is.
constexpr char short_escape(unsigned char byte)
{
    switch (byte) {
    case '"':
        return '"';
    case '\\':
        return '\\';
    case '\b':
        return 'b';
    case '\f':
        return 'f';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\t':
        return 't';
    default:
        return 0;
    }
}

}

void append_string(std::string& out, std::string_view text)
{
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && !utf8::valid(text)) {
        // The replacement rules are the serializer's own; such text is rare.
        append_value(out, Value(std::string(text)));
        return;
    }
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        out += '\\';
        if (char escape = short_escape(byte)) {
            out += escape;
        } else {
            out += "u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
}

void append_value(std::string& out, const Value& value)
{
    nlohmann::detail::serializer<Value> serializer(
        nlohmann::detail::output_adapter<char, std::string>(out), ' ', Value::error_handler_t::replace);
    serializer.dump(value, false, false, 0);
}

}
