// Reading a record's members from a JSON object: any order, unknown members skipped, a wrong type
// named the way the JSON reader names it, the first missing required member reported.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_engine {

using ampora::Result;
namespace json = ampora::json;

// One member of a JSON object, as a record reader sees it.
struct Entry {
    std::string_view key;
    const json::Value* value;
};

// A member a record knows: its key and how its value is read into the slot kept for it.
struct Member {
    std::string_view key;
    void* slot;
    Result<void> (*read)(const json::Value& value, void* slot);
};

// A member read by `Read` (a function from a JSON value to Result<...>) into `slot`. The slot is
// typically an optional that stays empty while the member has not appeared.
template<auto Read, typename Slot>
Member member(std::string_view key, Slot& slot)
{
    return { key, &slot, [](const json::Value& value, void* target) -> Result<void> {
                *static_cast<Slot*>(target) = TRY(Read(value));
                return {};
            } };
}

// The members of a JSON object, in the object's order; anything else fails as an invalid type
// with `expected` ("struct Item") as the expected text.
[[nodiscard]] Result<std::vector<Entry>> object_entries(const json::Value& value, std::string_view expected);

// Reads every known member of `entries` in their order; the first failure ends the reading.
// Members the record does not know are skipped, or handed to `rest` when it is given.
[[nodiscard]] Result<void> read_members(
    std::span<const Entry> entries, std::span<const Member> members, std::vector<Entry>* rest = nullptr);

// The value of a required member, or "missing field `<key>`".
template<typename T>
[[nodiscard]] Result<T> required(std::optional<T>& slot, std::string_view key)
{
    if (!slot)
        return ampora::fail("missing field `" + std::string(key) + "`");
    return std::move(*slot);
}

// Readers of the plain member types, with the JSON reader's texts for a wrong type.
[[nodiscard]] Result<std::string> read_text(const json::Value& value);
[[nodiscard]] Result<bool> read_boolean(const json::Value& value);

// A list whose elements are read by `Read`.
template<auto Read>
[[nodiscard]] auto read_list(const json::Value& value)
    -> Result<std::vector<typename decltype(Read(value))::value_type>>
{
    using Element = typename decltype(Read(value))::value_type;
    if (!value.is_array())
        return ampora::fail(json::invalid_type(value, "a sequence"));
    std::vector<Element> out;
    out.reserve(value.size());
    for (auto& element : value)
        out.push_back(TRY(Read(element)));
    return out;
}

// A value read by `Read`, or nothing for null.
template<auto Read>
[[nodiscard]] auto read_nullable(const json::Value& value)
    -> Result<std::optional<typename decltype(Read(value))::value_type>>
{
    if (value.is_null())
        return std::nullopt;
    return TRY(Read(value));
}

}
