// Index entries read from their own slices of the text, each item's properties shared with the
// items written with the same text.
#include "library/store/index_by_member.h"

#include "platform/json/append.h"
#include "platform/json/member_scan.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace quillon_lib::library::store {

namespace json = ampora::json;

namespace {

// Nesting a piece may have and still be read here; deeper pieces are left to the whole read, which
// knows how deep in the document they lie.
constexpr size_t piece_depth = 64;

std::optional<Value> read_piece(std::string_view slice)
{
    json::ReadOptions options;
    options.max_depth = piece_depth;
    auto value = json::read(slice, options);
    if (!value)
        return std::nullopt;
    return std::move(*value);
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
};

class SharedPieces {
public:
    std::optional<json::SharedValue> value(std::string_view slice)
    {
        if (auto known = m_values.find(slice); known != m_values.end())
            return known->second;
        auto value = read_piece(slice);
        if (!value)
            return std::nullopt;
        return m_values.emplace(std::string(slice), json::SharedValue(std::move(*value))).first->second;
    }

private:
    // Keyed by copies of the texts: a text read in pieces is gone before the last entry is read.
    // They are few, one for each way items were written.
    std::unordered_map<std::string, json::SharedValue, TextHash, std::equal_to<>> m_values;
};

// Each member at most once: the whole read refuses a repeated key anywhere.
class SeenKeys {
public:
    bool first(std::string_view key)
    {
        if (std::ranges::find(m_keys, key) != m_keys.end())
            return false;
        m_keys.emplace_back(key);
        return true;
    }
    void clear() { m_keys.clear(); }

private:
    std::vector<std::string> m_keys;
};

// A whole number as JSON writes one, and nothing around it; what would read as a fraction, an
// exponent or past 64 bits is not one.
template<typename Number>
std::optional<Number> whole_number(std::string_view text)
{
    const size_t digits_at = text.starts_with('-') ? 1 : 0;
    if (text.size() == digits_at || (text[digits_at] == '0' && text.size() > digits_at + 1))
        return std::nullopt;
    Number number {};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// The "seen" member as the index writes it, the two whole numbers alone, read without making a
// value of it: it is the one member of every entry that no other entry shares. Anything else is
// left to the whole read, which answers the same for these.
std::optional<Entry::Seen> plain_seen(std::string_view slice)
{
    json::MemberScan scan(slice);
    std::optional<uint64_t> size;
    std::optional<int64_t> modified;
    while (auto member = scan.next()) {
        if (member->quoted_key == "\"size\"" && !size) {
            size = whole_number<uint64_t>(member->value);
            if (!size)
                return std::nullopt;
        } else if (member->quoted_key == "\"modified\"" && !modified) {
            modified = whole_number<int64_t>(member->value);
            if (!modified)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!scan.split() || !size || !modified)
        return std::nullopt;
    return Entry::Seen { *size, *modified };
}

// Reads the entry whose members `scan` splits; the scan ends where the entry does.
std::optional<Entry> entry_by_member(json::MemberScan& scan, SharedPieces& shared, SeenKeys& seen)
{
    Entry entry;
    bool has_path = false;
    bool has_identity = false;
    seen.clear();
    while (auto member = scan.next()) {
        // A key written plain is its own text, read without a copy; only one with escapes is read.
        std::string_view key = member->quoted_key.substr(1, member->quoted_key.size() - 2);
        std::optional<std::string> read_key;
        if (!json::plain_string(key)) {
            read_key = json::string_text(member->quoted_key);
            if (!read_key)
                return std::nullopt;
            key = *read_key;
        }
        if (!seen.first(key))
            return std::nullopt;
        if (key == "path" || key == "identity") {
            auto text = json::string_text(member->value);
            if (!text)
                return std::nullopt;
            (key == "path" ? entry.path : entry.identity) = std::move(*text);
            (key == "path" ? has_path : has_identity) = true;
        } else if (key == "meta" || key == "edit") {
            auto value = shared.value(member->value);
            if (!value)
                return std::nullopt;
            (key == "meta" ? entry.meta : entry.edit) = std::move(*value);
        } else if (auto seen = key == "seen" ? plain_seen(member->value) : std::nullopt) {
            entry.seen = seen;
        } else {
            auto value = read_piece(member->value);
            if (!value)
                return std::nullopt;
            if (key == "seen")
                entry.seen = seen_of(*value);
            else if (key == "away" && value->is_string())
                entry.away = value->get<std::string>();
        }
    }
    if (!scan.split() || !has_path || !has_identity)
        return std::nullopt;
    return entry;
}

bool only_space(std::string_view text) { return text.find_first_not_of(" \t\n\r") == std::string_view::npos; }

}

// The index as far as its text has come. Each scan of a piece starts at its object or right after
// the last member read whole; what follows that member is kept for the next piece.
struct IndexPiecesReader::State {
    enum class Phase { Top, Entries, Closed, Failed };
    Phase phase = Phase::Top;
    // Whether the object being scanned was opened in an earlier piece.
    bool top_opened = false;
    bool entries_opened = false;
    // The text after the last member read whole, and the size it must reach before it is scanned
    // again: a member longer than a piece is then scanned a few times, not once a piece.
    std::string held;
    size_t scan_at = 0;
    Value head = Value::object();
    bool has_entries = false;
    std::map<std::string, Entry> entries;
    SharedPieces shared;
    SeenKeys seen;

    // How much of `text` was read: every whole member in it, and past the index's end.
    size_t read(std::string_view text, bool last);
    size_t read_top(std::string_view text, bool last);
    size_t read_entries(std::string_view text);
};

size_t IndexPiecesReader::State::read(std::string_view text, bool last)
{
    size_t at = 0;
    for (;;) {
        Phase before = phase;
        std::string_view rest = text.substr(at);
        if (phase == Phase::Top)
            at += read_top(rest, last);
        else if (phase == Phase::Entries)
            at += read_entries(rest);
        else if (phase == Phase::Closed && !only_space(rest))
            phase = Phase::Failed;
        if (phase == Phase::Closed || phase == Phase::Failed)
            return text.size();
        if (phase == before)
            return at;
    }
}

// The members besides the entries are few and small: they are read as the whole read reads them.
size_t IndexPiecesReader::State::read_top(std::string_view text, bool last)
{
    auto scan
        = top_opened ? json::MemberScan::after_member(text, json::AfterObject::OnlySpace) : json::MemberScan(text);
    auto read_to = [&] { return text.size() - scan.rest().size(); };
    size_t done = 0;
    while (auto quoted_key = scan.next_key()) {
        auto key = json::string_text(*quoted_key);
        if (!key || head.contains(*key) || (*key == "entries" && has_entries)) {
            phase = Phase::Failed;
            return done;
        }
        if (*key == "entries") {
            phase = Phase::Entries;
            has_entries = true;
            top_opened = true;
            return read_to();
        }
        auto slice = scan.value();
        // A number or word at a piece's end may go on in the next.
        if (!slice || (!last && only_space(scan.rest())))
            return done;
        auto value = read_piece(*slice);
        if (!value) {
            phase = Phase::Failed;
            return done;
        }
        json::append_unique(head, std::move(*key), std::move(*value));
        top_opened = true;
        done = read_to();
    }
    if (scan.split())
        phase = Phase::Closed;
    return done;
}

// Each entry's text is passed over once: split into its members as the entries are split.
size_t IndexPiecesReader::State::read_entries(std::string_view text)
{
    auto scan = entries_opened ? json::MemberScan::after_member(text, json::AfterObject::Anything)
                               : json::MemberScan(text, json::AfterObject::Anything);
    size_t done = 0;
    while (auto quoted_id = scan.next_key()) {
        auto id = json::string_text(*quoted_id);
        if (!id) {
            phase = Phase::Failed;
            return done;
        }
        json::MemberScan members(scan.rest(), json::AfterObject::Anything);
        // Cut off at the piece's end, or damaged: the last piece tells.
        auto entry = entry_by_member(members, shared, seen);
        if (!entry)
            return done;
        scan.skip(members.end());
        // The index is written in ascending id order, so each entry almost always goes at the end.
        if (entries.empty() || std::prev(entries.end())->first < *id) {
            entries.emplace_hint(entries.end(), std::move(*id), std::move(*entry));
        } else if (!entries.emplace(std::move(*id), std::move(*entry)).second) {
            phase = Phase::Failed;
            return done;
        }
        entries_opened = true;
        done = text.size() - scan.rest().size();
    }
    if (scan.split())
        phase = Phase::Top;
    return scan.split() ? scan.end() : done;
}

IndexPiecesReader::IndexPiecesReader()
    : m_state(std::make_unique<State>())
{
}

IndexPiecesReader::~IndexPiecesReader() = default;

void IndexPiecesReader::add(std::string_view piece)
{
    State& state = *m_state;
    if (state.phase == State::Phase::Failed)
        return;
    if (state.held.empty()) {
        // Read straight from the piece; only what is cut off at its end is copied.
        state.held.assign(piece.substr(state.read(piece, false)));
    } else {
        state.held.append(piece);
        if (state.held.size() < state.scan_at)
            return;
        state.held.erase(0, state.read(state.held, false));
    }
    state.scan_at = 2 * state.held.size();
}

std::optional<Index> IndexPiecesReader::finish()
{
    State& state = *m_state;
    if (state.phase != State::Phase::Failed)
        state.read(state.held, true);
    state.held = {};
    if (state.phase != State::Phase::Closed || !state.has_entries)
        return std::nullopt;
    state.head["entries"] = Value::object();
    auto index = decode_index(state.head, {});
    if (!index)
        return std::nullopt;
    index->entries = std::move(state.entries);
    return std::move(*index);
}

std::optional<Index> read_index_by_member(std::string_view text)
{
    IndexPiecesReader reader;
    reader.add(text);
    return reader.finish();
}

std::optional<Entry> read_entry_by_member(json::MemberScan& scan)
{
    SharedPieces shared;
    SeenKeys seen;
    return entry_by_member(scan, shared, seen);
}

}
