// Writing records as JSON text member by member, compact or indented, in the order they are given.
#pragma once

#include "platform/json/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ampora::json {

enum class Layout {
    // No whitespace between tokens.
    Compact,
    // Two spaces per level, one member or element per line, "[]" and "{}" for empty containers.
    Pretty,
};

enum class KeyOrder {
    // Keys as the value holds them.
    AsHeld,
    // Every object's keys in ascending byte order, at every level.
    ByName,
};

class TextWriter {
public:
    explicit TextWriter(Layout layout);

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The name of the next member; its value follows.
    void key(std::string_view name);

    void string(std::string_view text);
    // None is written as null.
    void optional_string(const std::optional<std::string>& text);
    // A finite number in its shortest round-trip form, whole numbers with ".0"; otherwise null.
    void number(double value);
    // None is written as null.
    void number(std::optional<double> value);
    void unsigned_number(uint64_t value);
    void boolean(bool value);
    void null();
    // A whole value in this writer's layout.
    void value(const Value& value, KeyOrder order = KeyOrder::AsHeld);
    // A value this writer wrote before at the same depth, as the text it wrote then.
    void written_value(std::string_view text);

    // Room for that many bytes of text, so a long text is not grown and copied step by step.
    void reserve(size_t bytes) { m_out.reserve(bytes); }

    const std::string& text() const { return m_out; }
    std::string take() { return std::move(m_out); }
    // Lets go of the text written so far, keeping its room: a long document is handed on in pieces.
    // What is written next goes on where the document was.
    void drop_text() { m_out.clear(); }

private:
    // Places the separator and line break a new member or element needs.
    void before_value();
    void open(char bracket);
    void close(char bracket);
    void newline_indent(size_t depth);

    Layout m_layout;
    std::string m_out;
    // For each open container: whether it holds a member yet.
    std::vector<bool> m_filled;
    bool m_after_key = false;
};

}
