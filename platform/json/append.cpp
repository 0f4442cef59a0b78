// Quoting strings without a value around them, for replies written straight as text.
#include "platform/json/append.h"

#include <algorithm>
#include <charconv>
#include <vector>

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

void append_sorted(std::string& out, const Value& value)
{
    switch (value.type()) {
    case Value::value_t::object: {
        std::vector<std::pair<std::string_view, const Value*>> members;
        members.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it)
            members.emplace_back(it.key(), &it.value());
        std::ranges::sort(members, {}, &std::pair<std::string_view, const Value*>::first);
        out += '{';
        for (size_t i = 0; i < members.size(); ++i) {
            if (i)
                out += ',';
            append_string(out, members[i].first);
            out += ':';
            append_sorted(out, *members[i].second);
        }
        out += '}';
        return;
    }
    case Value::value_t::array:
        out += '[';
        for (size_t i = 0; i < value.size(); ++i) {
            if (i)
                out += ',';
            append_sorted(out, value[i]);
        }
        out += ']';
        return;
    case Value::value_t::string:
        append_string(out, value.get_ref<const std::string&>());
        return;
    case Value::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Value::value_t::null:
        out += "null";
        return;
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned: {
        char digits[24];
        auto end = value.is_number_unsigned() ? std::to_chars(digits, digits + sizeof digits, value.get<uint64_t>()).ptr
                                              : std::to_chars(digits, digits + sizeof digits, value.get<int64_t>()).ptr;
        out.append(digits, end);
        return;
    }
    default:
        append_value(out, value);
    }
}

}
