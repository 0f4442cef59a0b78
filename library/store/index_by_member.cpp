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

// Keyed by the slices' own text, so that pieces read apart share with one another too.
struct SliceHash {
    using is_transparent = void;
    size_t operator()(std::string_view slice) const { return std::hash<std::string_view> {}(slice); }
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
    std::unordered_map<std::string, json::SharedValue, SliceHash, std::equal_to<>> m_values;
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

// Each entry's text is passed over once: split into its members as the entries are split. Answers
// how many entries the object held, or nothing when it is not whole, not valid or repeats an id.
std::optional<size_t> add_entries(json::MemberScan& scan, Entries& entries, SharedPieces& shared, SeenKeys& seen)
{
    size_t added = 0;
    while (auto quoted_id = scan.next_key()) {
        auto id = json::string_text(*quoted_id);
        if (!id)
            return std::nullopt;
        json::MemberScan members(scan.rest(), json::AfterObject::Anything);
        auto entry = entry_by_member(members, shared, seen);
        if (!entry)
            return std::nullopt;
        scan.skip(members.end());
        // The index is written in ascending id order, so each entry almost always goes at the end.
        if (entries.empty() || std::prev(entries.end())->first < *id)
            entries.emplace_hint(entries.end(), std::move(*id), std::move(*entry));
        else if (!entries.emplace(std::move(*id), std::move(*entry)).second)
            return std::nullopt;
        ++added;
    }
    if (!scan.split())
        return std::nullopt;
    return added;
}

std::optional<Entries> entries_by_member(json::MemberScan& scan)
{
    Entries entries;
    SharedPieces shared;
    SeenKeys seen;
    if (!add_entries(scan, entries, shared, seen))
        return std::nullopt;
    return entries;
}

}

std::optional<Index> read_index_by_member(std::string_view text)
{
    json::MemberScan scan(text);
    Value head = Value::object();
    std::optional<Entries> entries;
    while (auto quoted_key = scan.next_key()) {
        auto key = json::string_text(*quoted_key);
        if (!key || head.contains(*key) || (*key == "entries" && entries))
            return std::nullopt;
        if (*key == "entries") {
            json::MemberScan members(scan.rest(), json::AfterObject::Anything);
            entries = entries_by_member(members);
            if (!entries)
                return std::nullopt;
            scan.skip(members.end());
            continue;
        }
        auto slice = scan.value();
        if (!slice)
            return std::nullopt;
        auto value = read_piece(*slice);
        if (!value)
            return std::nullopt;
        json::append_unique(head, std::move(*key), std::move(*value));
    }
    if (!scan.split() || !entries)
        return std::nullopt;
    head["entries"] = Value::object();
    // The members besides the entries are few and small: they are read as the whole read reads them.
    auto index = decode_index(head, {});
    if (!index)
        return std::nullopt;
    index->entries = std::move(*entries);
    return std::move(*index);
}

std::optional<Entry> read_entry_by_member(json::MemberScan& scan)
{
    SharedPieces shared;
    SeenKeys seen;
    return entry_by_member(scan, shared, seen);
}

struct EntriesByMember::Shared {
    SharedPieces pieces;
    SeenKeys seen;
};

EntriesByMember::EntriesByMember()
    : m_shared(std::make_unique<Shared>())
{
}

EntriesByMember::~EntriesByMember() = default;

std::optional<size_t> EntriesByMember::add(std::string_view object)
{
    json::MemberScan scan(object);
    return add_entries(scan, m_entries, m_shared->pieces, m_shared->seen);
}

}
