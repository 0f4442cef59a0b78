// Strict reader, writers and equality for JSON values.
#include "platform/json/json.h"

#include "platform/json/append.h"
#include "platform/json/value_reader.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace ampora::json {

namespace {

std::string quoted(const std::string& text)
{
    return Value(excerpt(text)).dump(-1, ' ', false, Value::error_handler_t::replace);
}

// The library's syntax error without the text it last read, which can be long and need not be
// valid UTF-8: the line and column added after it say where.
std::string without_last_read(std::string message)
{
    constexpr std::string_view last_read = "; last read: '";
    auto start = message.find(last_read);
    if (start == std::string::npos)
        return message;
    constexpr std::string_view expected = "'; expected ";
    auto after = message.rfind(expected);
    std::string rest = after != std::string::npos && after >= start + last_read.size() - 1 ? message.substr(after + 1)
                                                                                           : std::string();
    return message.substr(0, start) + rest;
}

// Builds a Value from SAX events, refusing duplicate keys and excessive nesting.
class StrictBuilder {
public:
    using number_integer_t = Value::number_integer_t;
    using number_unsigned_t = Value::number_unsigned_t;
    using number_float_t = Value::number_float_t;
    using string_t = Value::string_t;
    using binary_t = Value::binary_t;

    StrictBuilder(const ReadOptions& options, const size_t* characters_read)
        : m_max_depth(options.max_depth)
        , m_byte_arrays(options.byte_arrays)
        , m_characters_read(characters_read)
    {
    }

    bool null() { return spread_bytes() && put(Value(nullptr)); }
    bool boolean(bool v) { return spread_bytes() && put(Value(v)); }
    bool number_integer(number_integer_t v) { return spread_bytes() && put(Value(v)); }
    bool number_unsigned(number_unsigned_t v)
    {
        if (m_bytes && v <= 255) {
            m_bytes->push_back(static_cast<uint8_t>(v));
            return true;
        }
        return spread_bytes() && put(Value(v));
    }
    bool number_float(number_float_t v, const string_t&) { return spread_bytes() && put(Value(v)); }
    bool string(string_t& v) { return spread_bytes() && put(Value(std::move(v))); }
    bool binary(binary_t&) { return fail_here("binary values are not JSON"); }

    bool start_object(size_t)
    {
        if (!spread_bytes() || !put(Value::object()))
            return false;
        m_keys.emplace_back();
        if (tracking())
            m_path.push_back({ detail::PathStep::Key, {} });
        return enter();
    }

    bool key(string_t& key)
    {
        if (!m_keys.back().insert(key).second)
            return fail_here("duplicate field `" + excerpt(key) + "`");
        if (tracking())
            m_path.back().key = key;
        m_pending_key = std::move(key);
        return true;
    }

    bool end_object()
    {
        m_keys.pop_back();
        m_stack.pop_back();
        if (tracking())
            m_path.pop_back();
        return true;
    }

    bool start_array(size_t)
    {
        if (!spread_bytes())
            return false;
        bool bytes = tracking() && detail::at_byte_path(m_byte_arrays, m_path);
        if (!put(bytes ? Value::binary(binary_t::container_type()) : Value::array()))
            return false;
        if (tracking())
            m_path.push_back({ detail::PathStep::Element, {} });
        if (!enter())
            return false;
        if (bytes)
            m_bytes = &m_stack.back()->get_binary();
        return true;
    }

    bool end_array()
    {
        m_bytes = nullptr;
        m_stack.pop_back();
        if (tracking())
            m_path.pop_back();
        return true;
    }

    bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& error)
    {
        m_error_position = position;
        // A number too large for a double (1e999) is the library's out_of_range.406, whose text
        // carries the library's own exception name.
        if (error.id == 406) {
            m_error = "number out of range";
            return false;
        }
        std::string what = error.what();
        // The library's message looks like "[json.exception.parse_error.101] parse error at line 1,
        // column 2: syntax error while parsing value - invalid literal; last read: 'x'".
        auto dash = what.find(" - ");
        m_error = without_last_read(dash == std::string::npos ? what : what.substr(dash + 3));
        return false;
    }

    Value take() { return std::move(m_root); }
    const std::string& error() const { return m_error; }
    size_t error_position() const { return m_error_position; }

private:
    bool tracking() const { return !m_byte_arrays.empty(); }

    // A byte path's array met something other than a byte: it becomes the plain array it was
    // written as, so the reader of that member sees (and names) exactly what was sent.
    bool spread_bytes()
    {
        if (!m_bytes)
            return true;
        std::vector<uint8_t> bytes = std::move(*m_bytes);
        m_bytes = nullptr;
        Value& array = *m_stack.back();
        array = Value::array();
        auto& elements = array.get_ref<Value::array_t&>();
        elements.reserve(bytes.size());
        for (uint8_t byte : bytes)
            elements.emplace_back(number_unsigned_t(byte));
        return true;
    }

    bool put(Value value)
    {
        if (m_stack.empty()) {
            m_root = std::move(value);
            m_last = &m_root;
            return true;
        }
        Value& parent = *m_stack.back();
        if (parent.is_object()) {
            // Keys were already checked for repeats, so append without the map's linear search.
            append_unique(parent, std::move(m_pending_key), std::move(value));
            m_last = &(parent.get_ref<Value::object_t&>().end() - 1)->second;
        } else {
            parent.push_back(std::move(value));
            m_last = &parent.back();
        }
        return true;
    }

    bool enter()
    {
        if (m_stack.size() >= m_max_depth)
            return fail_here("nesting deeper than " + std::to_string(m_max_depth) + " levels");
        m_stack.push_back(m_last);
        return true;
    }

    bool fail_here(std::string message)
    {
        m_error = std::move(message);
        m_error_position = *m_characters_read;
        return false;
    }

    size_t m_max_depth;
    const std::vector<BytePath>& m_byte_arrays;
    // Where the next value goes, kept only when byte paths are asked for.
    std::vector<detail::PathStep> m_path;
    // The bytes of the byte path's array being read, while every element so far was a byte.
    std::vector<uint8_t>* m_bytes = nullptr;
    Value m_root;
    Value* m_last = nullptr;
    std::vector<Value*> m_stack;
    std::vector<std::unordered_set<std::string>> m_keys;
    std::string m_pending_key;
    std::string m_error;
    size_t m_error_position = 0;
    const size_t* m_characters_read;
};

// nlohmann's SAX interface does not report where a key was read; this input adapter
// remembers how far the parser has read so duplicate-key errors can name a position.
class CountingInput {
public:
    using char_type = char;
    CountingInput(const char* begin, const char* end, size_t* read)
        : m_current(begin)
        , m_end(end)
        , m_read(read)
    {
    }
    std::char_traits<char>::int_type get_character()
    {
        if (m_current == m_end)
            return std::char_traits<char>::eof();
        ++*m_read;
        return std::char_traits<char>::to_int_type(*m_current++);
    }

private:
    const char* m_current;
    const char* m_end;
    size_t* m_read;
};

// From this size on, a text's value is made in a region of its own (see node_allocator.h). Smaller
// values cost the C allocator little beside the rest of their request, and are the ones often kept
// (settings, index pieces), where each would hold a chunk of its own mostly empty.
constexpr size_t region_text_bytes = size_t(1) << 20;

}

Result<Value> read(std::string_view text, ReadOptions options)
{
    std::optional<Value> value;
    if (text.size() >= region_text_bytes) {
        node_memory::DocumentRegion region;
        value = detail::read_valid(text, options);
    } else {
        value = detail::read_valid(text, options);
    }
    if (value)
        return std::move(*value);
    // Refused: read it again with the library's parser, which names what is wrong and where.
    return detail::read_with_library(text, options);
}

Result<Value> detail::read_with_library(std::string_view text, const ReadOptions& options)
{
    size_t characters_read = 0;
    StrictBuilder builder(options, &characters_read);
    CountingInput input(text.data(), text.data() + text.size(), &characters_read);
    bool ok = nlohmann::detail::parser<Value, CountingInput>(std::move(input), nullptr, true, false)
                  .sax_parse(&builder, true);
    // The library's reader takes a NUL byte outside a string for the end of the text, which would
    // let a text followed by NUL and anything after it read as the text alone. A NUL inside a
    // string is refused by the library as a control character.
    size_t nul = text.find('\0');
    if (ok) {
        if (nul == std::string_view::npos)
            return builder.take();
        return fail("unexpected character U+0000 (NUL); expected end of input at " + line_and_column(text, nul));
    }
    // Positions count characters read, which is one past the character where reading stopped.
    size_t position = builder.error_position();
    size_t stopped = position > 0 ? position - 1 : 0;
    if (stopped == nul && builder.error().starts_with("unexpected end of input"))
        return fail("unexpected character U+0000 (NUL) at " + line_and_column(text, nul));
    return fail(builder.error() + " at " + line_and_column(text, stopped));
}

Value sorted(const Value& value)
{
    if (value.is_object()) {
        std::vector<std::pair<std::string, const Value*>> members;
        for (auto it = value.begin(); it != value.end(); ++it)
            members.emplace_back(it.key(), &it.value());
        std::sort(members.begin(), members.end(), [](auto& a, auto& b) { return a.first < b.first; });
        Value out = Value::object();
        for (auto& [key, member] : members)
            append_unique(out, key, sorted(*member));
        return out;
    }
    if (value.is_array()) {
        Value out = Value::array();
        for (auto& element : value)
            out.push_back(sorted(element));
        return out;
    }
    return value;
}

void append_unique(Value& object, std::string key, Value member)
{
    using Members = Value::object_t::Container;
    auto& members = static_cast<Members&>(object.get_ref<Value::object_t&>());
    if (members.size() == members.capacity()) {
        // The vector would copy every member into its new storage (a pair with a const key has no
        // move that cannot throw), deep-copying whole subtrees; move the values over instead.
        Members grown;
        grown.reserve(std::max<size_t>(4, members.size() * 2));
        for (auto& existing : members)
            grown.emplace_back(existing.first, std::move(existing.second));
        members.swap(grown);
    }
    members.emplace_back(std::move(key), std::move(member));
}

std::string line_and_column(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string write(const Value& value)
{
    // A reply can run to megabytes (a whole library snapshot); growing its text by doubling
    // touches fresh memory at every step, so the text starts at the size of this thread's last one.
    // No text is kept between writes: the blocking pool has dozens of threads, and a buffer kept on
    // each held the program's resident size up by the largest text each had written.
    thread_local size_t last_size = 0;
    std::string text;
    text.reserve(last_size + last_size / 8);
    append_value(text, value);
    last_size = text.size();
    // Far smaller than the last: what was reserved for it goes back.
    if (text.capacity() > 2 * text.size() + 4096)
        text.shrink_to_fit();
    return text;
}

std::string write_sorted_pretty(const Value& value)
{
    return sorted(value).dump(2, ' ', false, Value::error_handler_t::replace);
}

std::string write_sorted(const Value& value)
{
    std::string out;
    append_sorted(out, value);
    return out;
}

bool equal(const Value& a, const Value& b)
{
    bool a_integer = a.is_number_integer();
    bool b_integer = b.is_number_integer();
    if (a.is_number() && b.is_number()) {
        if (a_integer != b_integer)
            return false;
        if (a_integer) {
            if (a.is_number_unsigned() && b.is_number_unsigned())
                return a.get<uint64_t>() == b.get<uint64_t>();
            if (a.is_number_unsigned() || b.is_number_unsigned()) {
                // One side is negative-capable signed; equal only when both are non-negative.
                const Value& signed_side = a.is_number_unsigned() ? b : a;
                const Value& unsigned_side = a.is_number_unsigned() ? a : b;
                auto s = signed_side.get<int64_t>();
                return s >= 0 && static_cast<uint64_t>(s) == unsigned_side.get<uint64_t>();
            }
            return a.get<int64_t>() == b.get<int64_t>();
        }
        return a.get<double>() == b.get<double>();
    }
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        if (a.size() != b.size())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !equal(it.value(), *other))
                return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (!equal(a[i], b[i]))
                return false;
        }
        return true;
    }
    return a == b;
}

// How much of a text a refusal repeats: enough to recognise it, never a whole upload.
constexpr size_t excerpt_code_points = 40;

std::string excerpt(std::string_view text)
{
    // Enough bytes for one code point more than is kept, however long each is.
    std::string_view head = text.substr(0, 4 * (excerpt_code_points + 1));
    std::string whole = utf8::lossy(head);
    std::string_view kept = utf8::first_code_points(whole, excerpt_code_points);
    if (kept.size() == whole.size() && head.size() == text.size())
        return whole;
    return std::string(kept) + "\u2026";
}

std::string describe(const Value& value)
{
    switch (value.type()) {
    case Value::value_t::null:
        return "null";
    case Value::value_t::boolean:
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
        return "integer `" + write(value) + "`";
    case Value::value_t::number_float:
        return "floating point `" + write(value) + "`";
    case Value::value_t::string:
        return "string " + quoted(value.get_ref<const std::string&>());
    case Value::value_t::array:
        return "sequence";
    case Value::value_t::object:
        return "map";
    default:
        return "unsupported value";
    }
}

std::string invalid_type(const Value& found, std::string_view expected)
{
    return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::string unknown_variant(std::string_view found, std::span<const std::string_view> names)
{
    std::string out = "unknown variant `" + excerpt(found) + "`, expected ";
    if (names.size() == 1)
        return out + "`" + std::string(names[0]) + "`";
    if (names.size() == 2)
        return out + "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
    out += "one of ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += "`" + std::string(names[i]) + "`";
    }
    return out;
}

}
