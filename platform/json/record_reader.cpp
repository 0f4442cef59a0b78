// Record reading helpers and the position of a failed value.
#include "platform/json/record_reader.h"

#include "platform/uuid/uuid.h"

namespace ampora::json::record {

namespace {

// Walks JSON text that is already known to be valid, to find where a value ends.
class Scanner {
public:
    explicit Scanner(std::string_view text)
        : m_text(text)
    {
    }

    void spaces()
    {
        while (m_at < m_text.size()
            && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }

    // Whitespace before `c` is consumed even when `c` does not follow. The unmatched character
    // stays in place, so a caller can try another one, as the loops in `enter` do with a closing
    // bracket.
    bool take(char c)
    {
        spaces();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    // Must be called with the scanner on the opening quote, which is stepped over unseen.
    void skip_string()
    {
        ++m_at;
        while (m_at < m_text.size() && m_text[m_at] != '"')
            m_at += m_text[m_at] == '\\' ? 2 : 1;
        ++m_at;
    }

    std::string key()
    {
        spaces();
        size_t start = m_at;
        skip_string();
        // The slice keeps its quotes, which makes it a JSON text of its own. Decoding it resolves
        // escapes, so a name the document spells with escapes still equals the plain name held in
        // a path.
        auto decoded = json::Value::parse(m_text.substr(start, m_at - start), nullptr, false);
        return decoded.is_string() ? decoded.get<std::string>() : std::string();
    }

    // Moves past one value and answers where it ends (one past its last character).
    size_t skip_value()
    {
        spaces();
        if (m_at >= m_text.size())
            return m_at;
        char c = m_text[m_at];
        if (c == '"') {
            skip_string();
        } else if (c == '{' || c == '[') {
            int depth = 0;
            // The first pass meets the opening bracket and raises the depth to 1, so the depth can
            // only be tested afterwards. In `[1,{"a":"]"}]` it goes 1, 2, 1, 0; the bracket inside
            // the string is skipped with the string. One counter serves both kinds of bracket
            // because valid text pairs them properly.
            do {
                char here = m_text[m_at];
                if (here == '"') {
                    skip_string();
                    continue;
                }
                if (here == '{' || here == '[')
                    ++depth;
                else if (here == '}' || here == ']')
                    --depth;
                ++m_at;
            } while (depth > 0 && m_at < m_text.size());
        } else {
            // Numbers, `true`, `false` and `null` have no closing mark, so they run up to the next
            // delimiter or the end of the text.
            while (m_at < m_text.size() && std::string_view(",]} \t\r\n").find(m_text[m_at]) == std::string_view::npos)
                ++m_at;
        }
        return m_at;
    }

    // Steps into the member or element named by `step`; false when it is not there.
    bool enter(const std::variant<std::string, size_t>& step)
    {
        // On success the scanner stands just before the wanted value, ready for another `enter` or
        // for `skip_value`; both step over leading whitespace themselves.
        if (const auto* name = std::get_if<std::string>(&step)) {
            if (!take('{'))
                return false;
            while (!take('}')) {
                std::string key = this->key();
                // The colon is taken before the names are compared, so that a match returns with
                // the scanner at the value and not at the colon.
                take(':');
                if (key == *name)
                    return true;
                skip_value();
                // The last member has no comma after it; the answer is ignored and the closing
                // brace then ends the loop.
                take(',');
            }
            return false;
        }
        size_t index = std::get<size_t>(step);
        if (!take('['))
            return false;
        // The closing bracket is tried before each element, so an empty array or an index past the
        // end answers false. For index 2 in `[5,6,7]`, 5 and 6 are skipped and the scanner stops
        // before 7.
        for (size_t i = 0; !take(']'); ++i) {
            if (i == index)
                return true;
            skip_value();
            take(',');
        }
        return false;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

std::string at_line_and_column(std::string_view text, size_t offset)
{
    return " at " + json::line_and_column(text, offset);
}

}

Path child(const Path& at, std::string_view key)
{
    // Works on a copy, so the caller can go on using its own path for the next sibling.
    Path path = at;
    path.emplace_back(std::string(key));
    return path;
}

Path child(const Path& at, size_t index)
{
    Path path = at;
    path.emplace_back(index);
    return path;
}

std::unexpected<Error> missing(std::string_view name, const Path& object)
{
    return fail("missing field `" + std::string(name) + "`", object);
}

std::unexpected<Error> invalid_type(const Value& found, std::string_view expected, const Path& at)
{
    return fail(json::invalid_type(found, expected), at);
}

Read<std::string> text(const Value& value, const Path& at)
{
    if (!value.is_string())
        return invalid_type(value, "a string", at);
    return value.get<std::string>();
}

Read<std::optional<std::string>> optional_text(const Value& value, const Path& at)
{
    if (value.is_null())
        return std::optional<std::string>();
    return std::optional<std::string>(TRY(text(value, at)));
}

Read<bool> boolean(const Value& value, const Path& at)
{
    if (!value.is_boolean())
        return invalid_type(value, "a boolean", at);
    return value.get<bool>();
}

Read<uint32_t> u32(const Value& value, const Path& at)
{
    if (!value.is_number_integer())
        return invalid_type(value, "u32", at);
    // A negative integer is refused here as out of range, not as a wrong type, and is never
    // converted to unsigned, where it would wrap. 4294967295 passes and 4294967296 does not.
    bool in_range = value.is_number_unsigned() ? value.get<uint64_t>() <= UINT32_MAX : false;
    if (!in_range)
        return fail("invalid value: " + json::describe(value) + ", expected u32", at);
    return static_cast<uint32_t>(value.get<uint64_t>());
}

Read<uint64_t> unsigned_integer(const Value& value, std::string_view expected, const Path& at)
{
    if (!value.is_number_integer())
        return invalid_type(value, expected, at);
    if (!value.is_number_unsigned())
        return fail("invalid value: " + json::describe(value) + ", expected " + std::string(expected), at);
    return value.get<uint64_t>();
}

Read<double> number(const Value& value, const Path& at)
{
    if (!value.is_number())
        return invalid_type(value, "f64", at);
    return value.get<double>();
}

Read<std::optional<double>> optional_number(const Value& value, const Path& at)
{
    if (value.is_null())
        return std::optional<double>();
    return std::optional<double>(TRY(number(value, at)));
}

std::unexpected<Error> nest(Error error, std::variant<std::string, size_t> step)
{
    // Steps arrive from the innermost outwards as a failure is passed back, so each goes in front.
    // A failure at element 3 of `hourly` first gets 3, then `hourly`, giving the path `hourly`, 3.
    error.at.insert(error.at.begin(), std::move(step));
    return std::unexpected(std::move(error));
}

ampora::Result<Value> read_document(std::string_view text, size_t max_depth)
{
    // `max_depth` is the first depth refused, while the reader takes the deepest one allowed,
    // hence one less. Zero stays zero because the unsigned subtraction would wrap to a huge limit.
    auto value = json::read(text, { .max_depth = max_depth > 0 ? max_depth - 1 : 0 });
    if (value)
        return value;
    // The strict reader words these two as a parser does; records name them as record files do.
    std::string& message = value.error().message;
    // Searched from the end because the position closes the message, and the text before it may
    // contain the same words.
    size_t place = message.rfind(" at line ");
    if (place == std::string::npos)
        return value;
    // This view points into `message`, so it must not be read once one of the assignments below
    // has replaced the text.
    std::string_view fault = std::string_view(message).substr(0, place);
    if (fault.starts_with("nesting deeper than"))
        message = "recursion limit exceeded" + message.substr(place);
    else if (fault.ends_with("expected end of input"))
        message = "trailing characters" + message.substr(place);
    return value;
}

Read<std::string> uuid_text(const Value& value, const Path& at)
{
    auto raw = TRY(text(value, at));
    auto parsed = ampora::Uuid::parse(raw);
    if (!parsed)
        return fail(parsed.error().message, at);
    return parsed->to_string();
}

Read<const Value*> object(const Value& value, std::string_view expected, const Path& at)
{
    if (!value.is_object())
        return invalid_type(value, expected, at);
    // The pointer refers to the caller's value and is good only as long as that value lives.
    return &value;
}

Read<const Value*> array(const Value& value, const Path& at)
{
    if (!value.is_array())
        return invalid_type(value, "a sequence", at);
    return &value;
}

std::string position(std::string_view text, const Path& at)
{
    Scanner scanner(text);
    for (const auto& step : at) {
        // A path that cannot be followed is placed at the end of the text.
        if (!scanner.enter(step))
            return at_line_and_column(text, text.size());
    }
    size_t end = scanner.skip_value();
    // `end` is one past the value, so its last character is one before. In `{"a":12}` the path `a`
    // ends at 7 and the offset is 6, the digit 2. An empty path covers the whole document, and an
    // empty text gives offset 0.
    return at_line_and_column(text, end > 0 ? end - 1 : 0);
}

std::string path_text(const Path& at)
{
    std::string text;
    for (const auto& step : at) {
        // A dot goes only between a name and what precedes it: the steps 2, `id` give `[2].id`.
        if (const auto* key = std::get_if<std::string>(&step))
            text += (text.empty() ? "" : ".") + *key;
        else
            text += "[" + std::to_string(std::get<size_t>(step)) + "]";
    }
    return text.empty() ? "the top" : text;
}

std::string stated_position(std::string_view failure)
{
    const size_t place = failure.rfind(" at line ");
    // The leading space is kept, so the result can be appended directly to another message.
    return place == std::string_view::npos ? std::string() : std::string(failure.substr(place));
}

}
