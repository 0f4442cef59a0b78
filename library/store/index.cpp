// Reading and writing the project index and the write journal.
#include "library/store/index.h"

#include "library/store/index_by_member.h"
#include "platform/json/text_writer.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace quillon_lib::library::store {

namespace json = ampora::json;
using record::child;
using record::Path;
using record::Read;

// Turns the project index and the write journal into JSON text and back. Reading an index tries a
// member-by-member pass before decoding the whole document. Writing has two forms that must give
// the same text, a value tree from to_json and a stream through one text writer, so a new member
// belongs in both, at the same place in the order, and in the readers. The stream is handed on in
// pieces, and for a journal the index's own text is cut out of those same pieces.
bool Entry::operator==(const Entry& other) const
{
    // The properties are compared by what they hold, so entries that do not share a copy can still
    // be equal.
    return path == other.path && identity == other.identity && json::equal(*meta, *other.meta)
        && json::equal(*edit, *other.edit) && seen == other.seen && away == other.away;
}

std::optional<Entry::Seen> seen_of(const Value& value)
{
    if (!value.is_object())
        return std::nullopt;
    auto size = value.find("size");
    auto modified = value.find("modified");
    // A misshapen member counts as absent and fails nothing: size 12 with modified -5 is read,
    // while size -1 gives none.
    if (size == value.end() || !size->is_number_unsigned() || modified == value.end() || !modified->is_number_integer())
        return std::nullopt;
    return Entry::Seen { size->get<uint64_t>(), modified->get<int64_t>() };
}

Index Index::fresh(std::string_view color)
{
    Index index;
    index.version = 1;
    index.id = "disk-project-" + ampora::Uuid::v4().to_string();
    index.color = std::string(color);
    return index;
}

namespace {

Read<Entry> read_entry(const Value& value, const Path& at)
{
    Entry entry;
    TRY(record::members(value, "struct Entry", at, { "path", "identity" },
        [&](const std::string& key, const Value& member, const Path& here) -> Read<void> {
            if (key == "path")
                entry.path = TRY(record::text(member, here));
            else if (key == "identity")
                entry.identity = TRY(record::text(member, here));
            else if (key == "meta")
                entry.meta = member;
            else if (key == "edit")
                entry.edit = member;
            else if (key == "seen")
                entry.seen = seen_of(member);
            else if (key == "away" && member.is_string())
                entry.away = member.get<std::string>();
            // A key no branch matches, or an "away" that is not text, ends here without a failure
            // and without being kept, so the next text written lacks it.
            return {};
        }));
    return entry;
}

// Stops at the first element that fails. The element's index, counted from 0, goes into its path,
// so a failure in the third write is placed at 2.
template<typename T, typename ReadElement>
Read<std::vector<T>> read_list(const Value& value, const Path& at, ReadElement read_element)
{
    TRY(record::array(value, at));
    std::vector<T> list;
    for (size_t i = 0; i < value.size(); ++i)
        list.push_back(TRY(read_element(value[i], child(at, i))));
    return list;
}

}

Read<Index> decode_index(const Value& value, const Path& at)
{
    Index index;
    TRY(record::members(value, "struct Index", at, { "version", "id", "color", "entries" },
        [&](const std::string& key, const Value& member, const Path& here) -> Read<void> {
            if (key == "version") {
                index.version = TRY(record::u32(member, here));
            } else if (key == "id") {
                index.id = TRY(record::text(member, here));
            } else if (key == "color") {
                index.color = TRY(record::text(member, here));
            } else if (key == "entries") {
                TRY(record::object(member, "a map", here));
                for (auto entry = member.begin(); entry != member.end(); ++entry)
                    index.entries.emplace(entry.key(), TRY(read_entry(*entry, child(here, entry.key()))));
            } else if (key == "capture_removals") {
                // Empty removal lists are left out when the index is written, so neither is in the
                // list of names above and an absent one stays empty.
                index.capture_removals = TRY(read_list<capture_deletion::Removal>(member, here, read_capture_removal));
            } else if (key == "deliverable_removals") {
                index.deliverable_removals
                    = TRY(read_list<deliverable_deletion::Removal>(member, here, read_deliverable_removal));
            }
            return {};
        }));
    return index;
}

namespace {

Read<Write> read_write(const Value& value, const Path& at)
{
    Write write;
    TRY(record::members(value, "struct Write", at, { "path", "staged", "revision" },
        [&](const std::string& key, const Value& member, const Path& here) -> Read<void> {
            if (key == "directory")
                write.directory = TRY(record::boolean(member, here));
            else if (key == "path")
                write.path = TRY(record::text(member, here));
            else if (key == "staged")
                write.staged = TRY(record::text(member, here));
            else if (key == "before")
                write.before = TRY(record::optional_text(member, here));
            else if (key == "revision")
                write.revision = TRY(record::text(member, here));
            return {};
        }));
    return write;
}

// The index inside is decoded by the same function as a file of its own, with the path carried
// down, so its failures are placed under "index".
Read<Pending> read_pending(const Value& value, const Path& at)
{
    Pending pending;
    TRY(record::members(value, "struct Pending", at, { "writes", "index" },
        [&](const std::string& key, const Value& member, const Path& here) -> Read<void> {
            if (key == "writes")
                pending.writes = TRY(read_list<Write>(member, here, read_write));
            else if (key == "index")
                pending.index = TRY(decode_index(member, here));
            return {};
        }));
    return pending;
}

}

Result<Index> parse_index(std::string_view text)
{
    // A large index read as one document would be held twice over while its records are made.
    if (auto index = read_index_by_member(text))
        return std::move(*index);
    // The quick pass answers nothing both for damaged text and for text it leaves alone, such as a
    // piece nested too deep for it. The whole read therefore starts again from the beginning and
    // decides, and the error comes from it.
    return record::parse<Index>(text, decode_index);
}

Result<Pending> parse_pending(std::string_view text) { return record::parse<Pending>(text, read_pending); }

Result<Value> parse(std::string_view text) { return json::read(text); }

template<typename T>
static Value list_json(const std::vector<T>& list)
{
    // Made an array before the loop, so that an empty list is written as [] and not as null.
    Value out = Value::array();
    for (const auto& element : list)
        out.push_back(to_json(element));
    return out;
}

Value to_json(const Entry& entry)
{
    Value out = Value::object();
    out["path"] = entry.path.str();
    out["identity"] = entry.identity.str();
    // The streamed form writes these two with KeyOrder::ByName, which has to give the same order
    // as this sort.
    out["meta"] = json::sorted(*entry.meta);
    out["edit"] = json::sorted(*entry.edit);
    if (entry.seen)
        out["seen"] = Value { { "modified", entry.seen->modified }, { "size", entry.seen->size } };
    if (entry.away)
        out["away"] = entry.away->str();
    return out;
}

Value to_json(const Index& index)
{
    Value out = Value::object();
    out["version"] = index.version;
    out["id"] = index.id;
    out["color"] = index.color;
    Value entries = Value::object();
    for (const auto& [id, entry] : index.entries)
        json::append_unique(entries, id.str(), to_json(entry));
    out["entries"] = std::move(entries);
    if (!index.capture_removals.empty())
        out["capture_removals"] = list_json(index.capture_removals);
    if (!index.deliverable_removals.empty())
        out["deliverable_removals"] = list_json(index.deliverable_removals);
    return out;
}

Value to_json(const Write& write)
{
    Value out = Value::object();
    out["directory"] = write.directory;
    out["path"] = write.path;
    out["staged"] = write.staged;
    // The key is written even when there is no earlier revision, as null, unlike an entry's "seen"
    // and "away", which are left out.
    out["before"] = write.before ? Value(*write.before) : Value(nullptr);
    out["revision"] = write.revision;
    return out;
}

Value to_json(const Pending& pending)
{
    Value out = Value::object();
    out["writes"] = list_json(pending.writes);
    out["index"] = to_json(pending.index);
    return out;
}

// Characters beyond ASCII are written as they are, and bytes that are not valid UTF-8 are
// replaced, where the default handling would throw.
std::string encode(const Value& value) { return value.dump(2, ' ', false, Value::error_handler_t::replace); }

namespace {

// The texts of the property values entries share, each written once: the entries of years of
// captures share a few dozen, and writing each entry's anew was most of writing the index.
class SharedTexts {
public:
    void write(json::TextWriter& out, const json::SharedValue& value)
    {
        // A value with a single holder would never be looked up again, so its text is not kept.
        // The limit bounds the table's memory and changes nothing in the output.
        if (!value.shared() || m_texts.size() >= kept_texts) {
            out.value(*value, json::KeyOrder::ByName);
            return;
        }
        // Keyed by the value's address, which holds only while the index stays alive and
        // unchanged; the table lasts for one pass over it. The kept text includes its indentation,
        // so it fits only values at the same depth, as "meta" and "edit" are.
        auto [text, fresh] = m_texts.try_emplace(&*value);
        if (!fresh) {
            out.written_value(text->second);
            return;
        }
        // An offset into the writer's text is good only until that text is dropped. Cuts are made
        // between entries, never inside one, so the value is still whole when it is copied below.
        const size_t start = out.text().size();
        out.value(*value, json::KeyOrder::ByName);
        text->second = out.text().substr(start);
    }

private:
    static constexpr size_t kept_texts = 4096;
    std::unordered_map<const Value*, std::string> m_texts;
};

// Hands the writer's text on once it holds a piece, then lets it go.
class PieceCutter {
public:
    PieceCutter(json::TextWriter& out, size_t piece_bytes, const TextPieces& hand_on)
        : m_out(out)
        , m_piece_bytes(piece_bytes)
        , m_hand_on(hand_on)
    {
        // The size is checked only after a whole entry, so a piece runs past it; the extra half
        // leaves room for that. Pieces of 524288 bytes reserve 786432.
        m_out.reserve(piece_bytes + piece_bytes / 2);
    }

    Result<void> when_full() { return m_out.text().size() < m_piece_bytes ? Result<void>() : now(); }
    Result<void> now()
    {
        if (m_out.text().empty())
            return {};
        // The piece is a view of the writer's own text, which is dropped next, so a receiver must
        // copy what it wants to keep. On failure the text is not dropped and the writing stops.
        TRY(m_hand_on(m_out.text()));
        m_out.drop_text();
        return {};
    }

private:
    json::TextWriter& m_out;
    size_t m_piece_bytes;
    const TextPieces& m_hand_on;
};

// The journal's index as the index's own text: the journal holds it one level deeper, each line
// after its first two spaces further in. A raw line break is never inside a string.
class Outdent {
public:
    // The spaces still to skip are remembered between calls, since a piece may end right after a
    // line break or between the two spaces. After "{\n", the next piece "    x" loses two spaces
    // and gives "  x". Nothing is skipped at the start, because the opening brace follows "index":
    // on the same line.
    void append(std::string_view piece, std::string& into)
    {
        size_t at = 0;
        while (at < piece.size()) {
            const size_t skipped = std::min(m_skip, piece.size() - at);
            at += skipped;
            m_skip -= skipped;
            const void* found = std::memchr(piece.data() + at, '\n', piece.size() - at);
            const size_t end = found ? size_t(static_cast<const char*>(found) - piece.data()) + 1 : piece.size();
            into.append(piece.substr(at, end - at));
            at = end;
            if (found)
                m_skip = 2;
        }
    }

private:
    size_t m_skip = 0;
};

// The index written member by member, as `encode(to_json(index))` writes it: an index of years of
// captures is a few hundred thousand members, whose value tree would take several times the text.
Result<void> write_index(json::TextWriter& out, const Index& index, PieceCutter& cut)
{
    SharedTexts shared;
    out.begin_object();
    out.key("version");
    out.unsigned_number(index.version);
    out.key("id");
    out.string(index.id);
    out.key("color");
    out.string(index.color);
    out.key("entries");
    out.begin_object();
    for (const auto& [id, entry] : index.entries) {
        out.key(id);
        out.begin_object();
        out.key("path");
        out.string(entry.path);
        out.key("identity");
        out.string(entry.identity);
        out.key("meta");
        shared.write(out, entry.meta);
        out.key("edit");
        shared.write(out, entry.edit);
        if (entry.seen) {
            out.key("seen");
            out.begin_object();
            out.key("modified");
            // Signed and possibly below zero, so it cannot go through unsigned_number.
            out.value(Value(entry.seen->modified));
            out.key("size");
            out.unsigned_number(entry.seen->size);
            out.end_object();
        }
        if (entry.away) {
            out.key("away");
            out.string(*entry.away);
        }
        out.end_object();
        // The one place where a cut may fall. Whatever follows the last cut, the removals and
        // closing brace included, stays in the writer until the caller calls now().
        TRY(cut.when_full());
    }
    out.end_object();
    if (!index.capture_removals.empty()) {
        out.key("capture_removals");
        out.value(list_json(index.capture_removals));
    }
    if (!index.deliverable_removals.empty()) {
        out.key("deliverable_removals");
        out.value(list_json(index.deliverable_removals));
    }
    out.end_object();
    return {};
}

// The pieces appended to one text, for a caller that wants it whole.
TextPieces appended_to(std::string& text)
{
    return [&text](std::string_view piece) -> Result<void> {
        text.append(piece);
        return {};
    };
}

}

Result<void> index_pieces(const Index& index, const TextPieces& out, size_t piece_bytes)
{
    json::TextWriter writer(json::Layout::Pretty);
    PieceCutter cut(writer, piece_bytes, out);
    TRY(write_index(writer, index, cut));
    return cut.now();
}

Result<void> pending_pieces(const std::vector<Write>& writes, const Index& index, const TextPieces& journal,
    const TextPieces& index_out, size_t piece_bytes)
{
    bool in_index = false;
    Outdent outdent;
    std::string outdented;
    const TextPieces both = [&](std::string_view piece) -> Result<void> {
        // The journal gets each piece first, so a piece it refuses never reaches the index's text.
        TRY(journal(piece));
        if (!in_index || !index_out)
            return {};
        outdented.clear();
        outdent.append(piece, outdented);
        return index_out(outdented);
    };
    json::TextWriter writer(json::Layout::Pretty);
    PieceCutter cut(writer, piece_bytes, both);
    writer.begin_object();
    writer.key("writes");
    writer.value(list_json(writes));
    writer.key("index");
    // Hands on everything up to "index": while the flag is still off. A piece must lie wholly
    // inside or wholly outside the index, because the flag is tested once per piece.
    TRY(cut.now());
    in_index = true;
    TRY(write_index(writer, index, cut));
    // Hands on the rest of the index before the journal's closing brace is written, which would
    // otherwise end up in the index's own text.
    TRY(cut.now());
    in_index = false;
    writer.end_object();
    return cut.now();
}

std::string index_text(const Index& index, size_t room)
{
    std::string text;
    text.reserve(room);
    // Nothing is lost here: appending reports no failure, and write_index only passes on those of
    // its receiver.
    ampora::discard(index_pieces(index, appended_to(text)));
    return text;
}

std::string pending_text(const Pending& pending, size_t room)
{
    return pending_text(pending.writes, pending.index, room);
}

std::string pending_text(const std::vector<Write>& writes, const Index& index, size_t room)
{
    std::string text;
    text.reserve(room);
    // The empty last argument means that no separate index text is made.
    ampora::discard(pending_pieces(writes, index, appended_to(text), {}));
    return text;
}

}
