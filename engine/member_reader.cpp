// Member-by-member reading of JSON objects into records.
#include "engine/member_reader.h"

namespace quillon_engine {

// Copies no member values: the entries hold views of the keys and pointers to the values inside
// `value`, which must outlive them.
Result<std::vector<Entry>> object_entries(const json::Value& value, std::string_view expected)
{
    if (!value.is_object())
        return ampora::fail(json::invalid_type(value, expected));
    auto& object = value.get_ref<const json::Value::object_t&>();
    std::vector<Entry> entries;
    entries.reserve(object.size());
    for (auto& [key, member] : object)
        entries.push_back({ key, &member });
    return entries;
}

Result<void> read_members(std::span<const Entry> entries, std::span<const Member> members, std::vector<Entry>* rest)
{
    for (auto& entry : entries) {
        const Member* known = nullptr;
        // A linear search in which the first member with the key wins. An entry that repeats a key
        // is read again, into the same slot.
        for (auto& candidate : members) {
            if (candidate.key == entry.key) {
                known = &candidate;
                break;
            }
        }
        if (known)
            TRY(known->read(*entry.value, known->slot));
        else if (rest)
            rest->push_back(entry);
    }
    // A known member that never appeared is no failure here. Its slot keeps what it held, and
    // `required` reports the gap when the record is put together.
    return {};
}

Result<std::string> read_text(const json::Value& value)
{
    if (!value.is_string())
        return ampora::fail(json::invalid_type(value, "a string"));
    return value.get_ref<const std::string&>();
}

Result<bool> read_boolean(const json::Value& value)
{
    if (!value.is_boolean())
        return ampora::fail(json::invalid_type(value, "a boolean"));
    return value.get<bool>();
}

}
