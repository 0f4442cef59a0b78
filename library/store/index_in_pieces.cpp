// The index text split where its entries are: the members around the entries are read as one small
// document, the entries a batch at a time, the batches meeting only at the commas between entries.
#include "library/store/index_in_pieces.h"

namespace quillon_lib::library::store {

namespace {

bool space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

}

void IndexInPieces::feed(std::string_view piece)
{
    size_t at = 0;
    while (at < piece.size() && m_part != Part::Refused) {
        if (m_part == Part::Entries)
            at = feed_entries(piece, at);
        else
            step(piece[at++]);
    }
}

// Whether a string opens, goes on or closes at `c`.
void IndexInPieces::follow_string(char c)
{
    if (!m_in_string)
        m_in_string = c == '"';
    else if (m_escaped)
        m_escaped = false;
    else if (c == '\\')
        m_escaped = true;
    else if (c == '"')
        m_in_string = false;
}

// Brackets outside strings; one that closes more than was opened ends the read.
void IndexInPieces::follow_depth(char c)
{
    if (c == '{' || c == '[') {
        ++m_depth;
    } else if (c == '}' || c == ']') {
        if (m_depth == 0)
            m_part = Part::Refused;
        else
            --m_depth;
    }
}

void IndexInPieces::step(char c)
{
    const bool was_in_string = m_in_string;
    follow_string(c);
    const bool structural = !was_in_string && !m_in_string;
    if (m_part == Part::Head && structural && m_depth == 1 && c == '{' && m_key_given && m_last_key == "\"entries\"") {
        m_part = Part::Entries;
        m_depth = 2;
        return;
    }
    (m_part == Part::Head ? m_head : m_tail).push_back(c);
    if (structural)
        follow_depth(c);
    // Only the head needs to know which member a value belongs to.
    if (m_part != Part::Head || m_depth != 1)
        return;
    if (!was_in_string && m_in_string) {
        m_last_key = "\"";
        m_key_given = false;
    } else if (was_in_string) {
        m_last_key.push_back(c);
    } else if (c == ':') {
        m_key_given = true;
    } else if (!space(c)) {
        m_key_given = false;
        m_last_key.clear();
    }
}

size_t IndexInPieces::feed_entries(std::string_view piece, size_t at)
{
    const size_t from = at;
    for (; at < piece.size(); ++at) {
        const char c = piece[at];
        if (m_in_string || c == '"') {
            follow_string(c);
            continue;
        }
        if (m_depth == 2 && (c == ',' || c == '}')) {
            m_entries.append(piece.substr(from, at - from));
            add_entries(c == '}');
            if (c == '}' && m_part != Part::Refused) {
                m_depth = 1;
                m_part = Part::Tail;
                m_head += "{}";
            }
            return at + 1;
        }
        follow_depth(c);
        // Only the brace that ends the entries, met above, may close their object.
        if (m_depth < 2)
            m_part = Part::Refused;
        if (m_part == Part::Refused)
            return piece.size();
    }
    m_entries.append(piece.substr(from));
    return at;
}

void IndexInPieces::add_entries(bool last)
{
    // Entries gather until a batch is large enough; the last is read whatever its size.
    if (!last && m_entries.size() < m_batch_bytes) {
        m_entries.push_back(',');
        return;
    }
    m_entries.push_back('}');
    auto added = m_read.add(m_entries);
    m_entries.assign(1, '{');
    // A batch of none is an empty object only when it is the whole of it: beside a comma it is one
    // comma too many.
    if (!added || (*added == 0 && (m_separated || !last)))
        m_part = Part::Refused;
    m_separated = !last;
}

std::optional<Index> IndexInPieces::finish() &&
{
    if (m_part != Part::Tail)
        return std::nullopt;
    auto index = read_index_by_member(m_head + m_tail);
    if (!index || !index->entries.empty())
        return std::nullopt;
    index->entries = std::move(m_read).take();
    return index;
}

}
