// Member-by-member JSON text in either layout.
#include "platform/json/text_writer.h"

#include "platform/json/append.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ampora::json {

TextWriter::TextWriter(Layout layout)
    : m_layout(layout)
{
}

void TextWriter::newline_indent(size_t depth)
{
    m_out += '\n';
    m_out.append(depth * 2, ' ');
}

// Every key, value and opening bracket passes through here exactly once, before its own text is
// added. `m_filled` has one entry per open container, telling whether anything was written in it
// yet, and is empty at the top level.
void TextWriter::before_value()
{
    // A value after its key belongs to an entry whose comma and indent the key already wrote.
    if (m_after_key) {
        m_after_key = false;
        return;
    }
    if (m_filled.empty())
        return;
    if (m_filled.back())
        m_out += ',';
    m_filled.back() = true;
    if (m_layout == Layout::Pretty)
        newline_indent(m_filled.size());
}

void TextWriter::open(char bracket)
{
    // Must come before the push: the comma and indent belong to the enclosing container, not the
    // one being opened.
    before_value();
    m_out += bracket;
    m_filled.push_back(false);
}

void TextWriter::close(char bracket)
{
    // Needs a matching open, since `back()` on an empty vector is undefined. The entry is popped
    // before indenting so that the bracket lines up with the parent's depth; an empty container
    // stays on one line as `{}`.
    bool filled = m_filled.back();
    m_filled.pop_back();
    if (filled && m_layout == Layout::Pretty)
        newline_indent(m_filled.size());
    m_out += bracket;
}

void TextWriter::begin_object() { open('{'); }
void TextWriter::end_object() { close('}'); }
void TextWriter::begin_array() { open('['); }
void TextWriter::end_array() { close(']'); }

void TextWriter::key(std::string_view name)
{
    before_value();
    append_string(m_out, name);
    m_out += ':';
    if (m_layout == Layout::Pretty)
        m_out += ' ';
    // Set last, because `before_value` above would otherwise clear it. One value must follow
    // before the next key.
    m_after_key = true;
}

void TextWriter::written_value(std::string_view text)
{
    before_value();
    // Added as it stands, so the text must already be one complete JSON value.
    m_out += text;
}

void TextWriter::string(std::string_view text)
{
    before_value();
    append_string(m_out, text);
}

void TextWriter::optional_string(const std::optional<std::string>& text)
{
    // Both branches call `before_value` themselves; calling it here too would write a second
    // comma.
    if (text)
        string(*text);
    else
        null();
}

void TextWriter::number(double value)
{
    before_value();
    // JSON has no form for infinities or NaN.
    if (!std::isfinite(value)) {
        m_out += "null";
        return;
    }
    // The library's writer gives the shortest text that reads back to the same double and keeps
    // ".0" on whole numbers, so a double never reads back as an integer.
    append_value(m_out, Value(value));
}

void TextWriter::number(std::optional<double> value)
{
    if (value)
        number(*value);
    else
        null();
}

void TextWriter::unsigned_number(uint64_t value)
{
    before_value();
    // The largest value, 18446744073709551615, has 20 digits, so the conversion always fits.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_out.append(digits, end);
}

void TextWriter::boolean(bool value)
{
    before_value();
    m_out += value ? "true" : "false";
}

void TextWriter::null()
{
    before_value();
    m_out += "null";
}

void TextWriter::value(const Value& value, KeyOrder order)
{
    if (value.is_object()) {
        begin_object();
        if (order == KeyOrder::ByName) {
            // Pointers are sorted instead of members, which leaves `value` untouched and copies no
            // subtrees.
            std::vector<const std::pair<const std::string, Value>*> members;
            members.reserve(value.size());
            for (const auto& member : value.get_ref<const Value::object_t&>())
                members.push_back(&member);
            // Names compare byte by byte, so `Z` comes before `a` and `10` before `9`.
            std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->first < b->first; });
            for (const auto* member : members) {
                key(member->first);
                this->value(member->second, order);
            }
        } else {
            for (auto it = value.begin(); it != value.end(); ++it) {
                key(it.key());
                this->value(it.value(), order);
            }
        }
        end_object();
    } else if (value.is_array()) {
        begin_array();
        for (const Value& element : value)
            this->value(element, order);
        end_array();
    } else {
        before_value();
        append_value(m_out, value);
    }
}

}
