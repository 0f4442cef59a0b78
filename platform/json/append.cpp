// Quoting strings without a value around them, for replies written straight as text.
#include "platform/json/append.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/json/word_scan.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// The JSON library's own compact writer, replacing what is not UTF-8.
void dump_with_library(std::string& out, const Value& value, NonAscii non_ascii)
{
    nlohmann::detail::serializer<Value> serializer(
        nlohmann::detail::output_adapter<char, std::string>(out), ' ', Value::error_handler_t::replace);
    serializer.dump(value, false, non_ascii == NonAscii::Escaped, 0);
}

// A byte that cannot be copied as it is: a control, a quote, a backslash, or the start of a
// character above ASCII, which needs the UTF-8 check first.
constexpr bool needs_look(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\' || byte >= 0x80; }

// Where the run of bytes that need no look, starting at `from`, ends. Eight bytes are tested at
// once: most text is plain and is then copied in one go.
size_t plain_run_end(std::string_view text, size_t from)
{
    using namespace word_scan;
    return first_marked(
        text, from,
        [](uint64_t word) {
            return ((word - ones * 0x20) & ~word) | bytes_equal(word, '"') | bytes_equal(word, '\\') | word;
        },
        needs_look);
}

// Whether any byte from `from` on is above ASCII, eight at a time.
bool beyond_ascii(std::string_view text, size_t from)
{
    constexpr uint64_t highs = 0x8080808080808080u;
    size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & highs) != 0)
            return true;
    }
    return std::any_of(text.begin() + static_cast<ptrdiff_t>(i), text.end(),
        [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

constexpr char hex[] = "0123456789abcdef";

// Writes one byte that needs a look at `to`; bytes above ASCII were checked as UTF-8 and stay as
// they are. Answers where writing goes on.
char* escape(char* to, unsigned char byte)
{
    if (byte >= 0x20 && byte != '"' && byte != '\\') {
        *to++ = static_cast<char>(byte);
        return to;
    }
    *to++ = '\\';
    if (char escaped = short_escape(byte)) {
        *to++ = escaped;
        return to;
    }
    std::memcpy(to, "u00", 3);
    to[3] = hex[byte >> 4];
    to[4] = hex[byte & 0xF];
    return to + 5;
}

// "\uXXXX" of one UTF-16 unit, in lower case hex as the JSON library writes it.
char* escape_unit(char* to, char32_t unit)
{
    to[0] = '\\';
    to[1] = 'u';
    for (int digit = 0; digit < 4; ++digit)
        to[2 + digit] = hex[(unit >> (12 - 4 * digit)) & 0xF];
    return to + 6;
}

// Writes the character of valid UTF-8 that begins at `text[i]`, above ASCII, as its escape: a pair
// of surrogates beyond the BMP. Moves `i` past it; answers where writing goes on.
char* escape_character(char* to, std::string_view text, size_t& i)
{
    char32_t code_point = utf8::next(text, i).value_or(0xFFFD);
    if (code_point < 0x10000)
        return escape_unit(to, code_point);
    code_point -= 0x10000;
    to = escape_unit(to, 0xD800 + (code_point >> 10));
    return escape_unit(to, 0xDC00 + (code_point & 0x3FF));
}

}

bool plain_string(std::string_view text) { return plain_run_end(text, 0) == text.size(); }

void append_string(std::string& out, std::string_view text, NonAscii non_ascii)
{
    size_t plain_end = plain_run_end(text, 0);
    if (plain_end == text.size()) {
        // Most strings of a long listing are short and plain: one step rather than three appends.
        // (g++ 12 hands the operation the grown capacity, not the size asked for: not used here.)
        size_t at = out.size();
        size_t end = at + text.size() + 2;
        out.resize_and_overwrite(end, [&](char* buffer, size_t) {
            buffer[at] = '"';
            std::memcpy(buffer + at + 1, text.data(), text.size());
            buffer[end - 1] = '"';
            return end;
        });
        return;
    }
    if (beyond_ascii(text, plain_end) && !utf8::valid(text)) {
        // The replacement rules are the serializer's own; such text is rare.
        dump_with_library(out, Value(std::string(text)), non_ascii);
        return;
    }
    const bool ascii = non_ascii == NonAscii::Escaped;
    out += '"';
    out.append(text.data(), plain_end);
    // A byte takes at most six bytes escaped ("\u001f"); an escaped character, at most three a
    // byte (a surrogate pair for four). Room for that is made a piece at a time and the piece
    // written into it directly: a JSON text carried as a string has an escape every few bytes, and
    // appending each one on its own cost more than the copying. A character at a piece's end may
    // run past it: room for one more pair is made.
    constexpr size_t piece = 4096;
    constexpr size_t widest_character = 12;
    size_t i = plain_end;
    while (i < text.size()) {
        std::string_view part = text.substr(0, std::min(text.size(), i + piece));
        size_t at = out.size();
        out.resize_and_overwrite(at + (part.size() - i) * 6 + widest_character, [&](char* buffer, size_t) {
            char* to = buffer + at;
            while (i < part.size()) {
                size_t plain = plain_run_end(part, i);
                std::memcpy(to, part.data() + i, plain - i);
                to += plain - i;
                i = plain;
                if (i >= part.size())
                    break;
                if (ascii && static_cast<unsigned char>(part[i]) >= 0x80)
                    to = escape_character(to, text, i);
                else
                    to = escape(to, static_cast<unsigned char>(part[i++]));
            }
            return static_cast<size_t>(to - buffer);
        });
    }
    out += '"';
}

void append_value(std::string& out, const Value& value, NonAscii non_ascii)
{
    // Strings, nulls, booleans and containers are written here; setting up the library's writer
    // for each small value of a long listing cost more than the writing. Numbers keep its format.
    switch (value.type()) {
    case Value::value_t::null:
        out += "null";
        return;
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned: {
        char digits[24];
        auto written = value.is_number_unsigned() ? std::to_chars(digits, digits + sizeof digits, value.get<uint64_t>())
                                                  : std::to_chars(digits, digits + sizeof digits, value.get<int64_t>());
        out.append(digits, written.ptr);
        return;
    }
    case Value::value_t::number_float: {
        // The library's own shortest form, as its writer gives it, without setting one up.
        double number = value.get<double>();
        if (!std::isfinite(number)) {
            out += "null";
            return;
        }
        char digits[64];
        char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, number);
        out.append(digits, end);
        return;
    }
    case Value::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Value::value_t::string:
        append_string(out, value.get_ref<const std::string&>(), non_ascii);
        return;
    case Value::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ',';
            first = false;
            append_value(out, element, non_ascii);
        }
        out += ']';
        return;
    }
    case Value::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            append_string(out, key, non_ascii);
            out += ':';
            append_value(out, member, non_ascii);
        }
        out += '}';
        return;
    }
    default:
        break;
    }
    dump_with_library(out, value, non_ascii);
}

void append_sorted(std::string& out, const Value& value, NonAscii non_ascii)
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
            append_string(out, members[i].first, non_ascii);
            out += ':';
            append_sorted(out, *members[i].second, non_ascii);
        }
        out += '}';
        return;
    }
    case Value::value_t::array:
        out += '[';
        for (size_t i = 0; i < value.size(); ++i) {
            if (i)
                out += ',';
            append_sorted(out, value[i], non_ascii);
        }
        out += ']';
        return;
    case Value::value_t::string:
        append_string(out, value.get_ref<const std::string&>(), non_ascii);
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
        append_value(out, value, non_ascii);
    }
}

}
