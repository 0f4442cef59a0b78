// Splitting an object text into member slices by its quotes and brackets.
#include "platform/json/member_scan.h"

#include "platform/json/append.h"
#include "platform/json/json.h"
#include "platform/json/word_scan.h"

namespace ampora::json {

namespace {

// Exactly the four whitespace characters JSON allows; `std::isspace` would also accept vertical
// tab and form feed.
bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool ends_scalar(char c) { return json_space(c) || c == ',' || c == '}' || c == ']'; }

// Where the next quote or backslash from `from` on is, or the text's end: an index is mostly long
// runs of plain text inside strings.
size_t quote_or_backslash(std::string_view text, size_t from)
{
    using namespace word_scan;
    // The two predicates must accept the same bytes: the first tests eight at a time, the second a
    // single one.
    return first_marked(
        text, from, [](uint64_t word) { return bytes_equal(word, '"') | bytes_equal(word, '\\'); },
        [](unsigned char c) { return c == '"' || c == '\\'; });
}

}

MemberScan::MemberScan(std::string_view text, AfterObject after)
    : m_text(text)
    , m_after(after)
{
    skip_space();
    // A byte order mark is not JSON whitespace, so a text that starts with one is refused here.
    if (m_at == m_text.size() || m_text[m_at] != '{')
        m_state = State::Broken;
    ++m_at;
}

void MemberScan::skip_space()
{
    while (m_at < m_text.size() && json_space(m_text[m_at]))
        ++m_at;
}

// Expects `at` to be the opening quote and starts looking just after it. In `"a\"b"` the search
// stops at the backslash at 2, steps over the escaped quote at 3, and finds the closing quote at
// 5, giving 6.
size_t MemberScan::string_end(size_t at) const
{
    for (size_t i = at + 1; i < m_text.size(); ++i) {
        i = quote_or_backslash(m_text, i);
        if (i == m_text.size())
            break;
        if (m_text[i] == '\\')
            ++i;
        else
            return i + 1;
    }
    return std::string_view::npos;
}

size_t MemberScan::value_end() const
{
    if (m_at == m_text.size())
        return std::string_view::npos;
    char first = m_text[m_at];
    if (first == '"')
        return string_end(m_at);
    if (first != '{' && first != '[') {
        size_t end = m_at;
        while (end < m_text.size() && !ends_scalar(m_text[end]))
            ++end;
        // An empty scalar means the value is absent, as in `{"a":}`. Misspelled ones such as `tru`
        // are still returned as slices.
        return end == m_at ? std::string_view::npos : end;
    }
    // Brackets are only counted; whether they pair up is for the reader of the slice.
    size_t depth = 0;
    for (size_t i = m_at; i < m_text.size(); ++i) {
        char c = m_text[i];
        if (c == '"') {
            // Strings are jumped over whole, so brackets inside them do not count. In
            // `[{"q":"]}"}]` the depth goes 1, 2, 1, 0 and the last bracket ends the value.
            i = string_end(i);
            if (i == std::string_view::npos)
                return i;
            // `string_end` points past the closing quote and the loop adds one again; without this
            // step the byte after the string, perhaps a closing bracket, would be missed.
            --i;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            // The first byte is an opening bracket, so depth is at least 1 at the first closing
            // one and cannot wrap below zero.
            return i + 1;
        }
    }
    return std::string_view::npos;
}

std::optional<std::string_view> MemberScan::broken()
{
    // This state is final: no method leaves it, so later calls give nothing and `split()` stays
    // false.
    m_state = State::Broken;
    return std::nullopt;
}

std::optional<MemberSlice> MemberScan::next()
{
    auto key = next_key();
    if (!key)
        return std::nullopt;
    auto found = value();
    if (!found)
        return std::nullopt;
    return MemberSlice { *key, *found };
}

std::optional<std::string_view> MemberScan::next_key()
{
    // While a value is pending this gives nothing and leaves the state alone, so the value must be
    // taken with `value` or `skip` before the next key.
    if (m_state == State::Done || m_state == State::Broken || m_state == State::Value)
        return std::nullopt;
    skip_space();
    if (m_at < m_text.size() && m_text[m_at] == '}') {
        ++m_at;
        // With `Anything` the position stays just past the brace, which is what `end()` must
        // report to an outer scan.
        if (m_after == AfterObject::OnlySpace) {
            skip_space();
            if (m_at != m_text.size())
                return broken();
        }
        m_state = State::Done;
        return std::nullopt;
    }
    // A comma is required only after a member. Once it is passed a quote must follow, so
    // `{"a":1,}` fails at the brace.
    if (m_state == State::Rest) {
        if (m_at == m_text.size() || m_text[m_at] != ',')
            return broken();
        ++m_at;
        skip_space();
    }
    if (m_at == m_text.size() || m_text[m_at] != '"')
        return broken();
    size_t key_end = string_end(m_at);
    if (key_end == std::string_view::npos)
        return broken();
    std::string_view key = m_text.substr(m_at, key_end - m_at);
    m_at = key_end;
    skip_space();
    if (m_at == m_text.size() || m_text[m_at] != ':')
        return broken();
    ++m_at;
    // Leaves the position on the value's first byte, where `rest()` and `value_end` expect it.
    skip_space();
    m_state = State::Value;
    return key;
}

std::optional<std::string_view> MemberScan::value()
{
    if (m_state != State::Value)
        return broken();
    size_t end = value_end();
    if (end == std::string_view::npos)
        return broken();
    // The slice points into the scanned text, which must outlive it.
    std::string_view found = m_text.substr(m_at, end - m_at);
    m_at = end;
    m_state = State::Rest;
    return found;
}

void MemberScan::skip(size_t length)
{
    // The state is tested first. A length is checked only against the text left, not against where
    // the value really ends; a wrong one shows when `next_key` finds neither comma nor brace.
    if (m_state != State::Value || length == 0 || length > m_text.size() - m_at) {
        m_state = State::Broken;
        return;
    }
    m_at += length;
    m_state = State::Rest;
}

std::optional<std::string> string_text(std::string_view quoted)
{
    // The size test matters for a lone `"`, whose one byte is both front and back.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return std::nullopt;
    std::string_view inner = quoted.substr(1, quoted.size() - 2);
    // Keys, paths and ids are nearly always plain: found so eight bytes at a time.
    if (plain_string(inner))
        return std::string(inner);
    // Reads the slice with its quotes, so escapes are decoded and a stray inner quote or invalid
    // UTF-8 is refused.
    auto read_text = read(quoted);
    if (!read_text || !read_text->is_string())
        return std::nullopt;
    return read_text->get<std::string>();
}

}
