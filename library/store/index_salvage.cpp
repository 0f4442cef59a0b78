// Reading what is whole of a damaged project index. The index is written one member a line, each
// entry's id four spaces in, so an entry after the damage is found again at the next such line.
#include "library/store/index_salvage.h"

#include "library/store/index_by_member.h"
#include "platform/json/member_scan.h"

namespace quillon_lib::library::store {

namespace json = ampora::json;

namespace {

constexpr std::string_view entry_line = "\n    \"";
// A text damaged in many places gives back what comes before the damage and after its first
// few breaks; past that, the rest is likely noise.
constexpr int resync_limit = 64;

size_t skip_space(std::string_view text, size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
        ++at;
    return at;
}

// Past the closing quote of the string opening at `at`; npos when it has none.
size_t quoted_end(std::string_view text, size_t at)
{
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::string_view::npos;
}

// Reads the entries object that opens at `at` (whitespace first allowed); answers where it ended,
// or npos when it did not end whole.
size_t salvage_entries(std::string_view text, size_t at, Entries& entries)
{
    constexpr size_t broken = std::string_view::npos;
    at = skip_space(text, at);
    if (at >= text.size() || text[at] != '{')
        return broken;
    size_t i = at + 1;
    bool whole = true;
    int resyncs = 0;
    while (true) {
        i = skip_space(text, i);
        if (i < text.size() && text[i] == '}')
            return whole ? i + 1 : broken;
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        size_t next = i;
        if (i < text.size() && text[i] == '"') {
            size_t key_end = quoted_end(text, i);
            auto id = key_end == broken ? std::nullopt : json::string_text(text.substr(i, key_end - i));
            size_t colon = id ? skip_space(text, key_end) : broken;
            if (colon < text.size() && text[colon] == ':') {
                size_t value = skip_space(text, colon + 1);
                json::MemberScan members(text.substr(value), json::AfterObject::Anything);
                if (auto entry = read_entry_by_member(members)) {
                    entries.emplace(std::move(*id), std::move(*entry));
                    i = value + members.end();
                    continue;
                }
            }
        }
        whole = false;
        if (++resyncs > resync_limit)
            return broken;
        next = text.find(entry_line, next + 1);
        if (next == std::string_view::npos)
            return broken;
        i = next + entry_line.size() - 1;
    }
}

}

SalvagedIndex salvage_index(std::string_view text)
{
    SalvagedIndex out;
    json::MemberScan scan(text, json::AfterObject::Anything);
    Value head = Value::object();
    bool entries_read = false;
    while (auto quoted = scan.next_key()) {
        auto key = json::string_text(*quoted);
        if (!key || head.contains(*key))
            break;
        if (*key == "entries") {
            entries_read = true;
            size_t at = size_t(scan.rest().data() - text.data());
            size_t end = salvage_entries(text, at, out.entries);
            if (end == std::string_view::npos)
                break;
            scan.skip(end - at);
            continue;
        }
        auto slice = scan.value();
        if (!slice)
            break;
        auto value = json::read(*slice);
        if (!value)
            break;
        if (*key == "version" && value->is_number())
            out.version = value->get<double>();
        else if (*key == "id" && value->is_string())
            out.id = value->get<std::string>();
        else if (*key == "color" && value->is_string())
            out.color = value->get<std::string>();
        else if (*key == "capture_removals" || *key == "deliverable_removals")
            head[*key] = std::move(*value);
    }
    // Damage before the entries: they are looked for where they begin.
    if (!entries_read) {
        size_t at = text.find("\n  \"entries\":");
        if (at != std::string_view::npos)
            salvage_entries(text, at + std::string_view("\n  \"entries\":").size(), out.entries);
    }
    // Unfinished removals come through only whole and valid, each list on its own.
    for (const char* list : { "capture_removals", "deliverable_removals" }) {
        if (!head.contains(list))
            continue;
        Value alone = { { "version", 1 }, { "id", "" }, { "color", "" }, { "entries", Value::object() } };
        alone[list] = head[list];
        if (auto read = decode_index(alone, {})) {
            if (!read->capture_removals.empty())
                out.capture_removals = std::move(read->capture_removals);
            if (!read->deliverable_removals.empty())
                out.deliverable_removals = std::move(read->deliverable_removals);
        }
    }
    return out;
}

}
