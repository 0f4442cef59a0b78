// Reading stored JSON records by the rules of the library's files: members in any order, unknown
// members skipped, a missing or mistyped member refused with a text that names it and ends with
// the line and column where reading stopped.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ampora::json::record {

using ampora::json::Value;

// Where in the document a value lies: object keys and array positions from the top.
using Path = std::vector<std::variant<std::string, size_t>>;

struct Error {
    std::string message;
    // The value at whose end reading stopped.
    Path at;
};

// A read value or where reading stopped; like ampora::Result, it may not be dropped unread.
template<typename T>
class [[nodiscard]] Read : public std::expected<T, Error> {
    using Base = std::expected<T, Error>;

public:
    using Base::Base;
    Read() = default;
    Read(Base base)
        : Base(std::move(base))
    {
    }
};

inline std::unexpected<Error> fail(std::string message, Path at)
{
    return std::unexpected(Error { std::move(message), std::move(at) });
}

Path child(const Path& at, std::string_view key);
Path child(const Path& at, size_t index);

// "missing field `<name>`", placed at the end of the object.
std::unexpected<Error> missing(std::string_view name, const Path& object);
// "invalid type: <found>, expected <expected>"
std::unexpected<Error> invalid_type(const Value& found, std::string_view expected, const Path& at);

Read<std::string> text(const Value& value, const Path& at);
// Null reads as nothing.
Read<std::optional<std::string>> optional_text(const Value& value, const Path& at);
Read<bool> boolean(const Value& value, const Path& at);
Read<uint32_t> u32(const Value& value, const Path& at);
// A non-negative integer; `expected` names the type in the refusal ("u64", "usize").
Read<uint64_t> unsigned_integer(const Value& value, std::string_view expected, const Path& at);
// Any number, integers included, as a double ("f64").
Read<double> number(const Value& value, const Path& at);
// Null reads as nothing.
Read<std::optional<double>> optional_number(const Value& value, const Path& at);
// A version-4 style UUID in either accepted text form, given back lower-case and hyphenated.
Read<std::string> uuid_text(const Value& value, const Path& at);
// The object itself, or "invalid type: ..., expected <expected>".
Read<const Value*> object(const Value& value, std::string_view expected, const Path& at);
Read<const Value*> array(const Value& value, const Path& at);

// Checks that `value` is an object (else "invalid type: ..., expected <expected>"), hands every
// member to `member(key, value, path)` in document order, then names the first required member
// that was missing, in the order `required` lists them.
template<typename Member>
Read<void> members(const Value& value, std::string_view expected, const Path& at,
    std::initializer_list<std::string_view> required, Member member)
{
    if (!value.is_object())
        return invalid_type(value, expected, at);
    for (auto it = value.begin(); it != value.end(); ++it) {
        Read<void> read = member(it.key(), *it, child(at, it.key()));
        if (!read)
            return read;
    }
    for (std::string_view name : required) {
        if (!value.contains(std::string(name)))
            return missing(name, at);
    }
    return {};
}

// The same failure placed one step further down: readers that build no path while reading (large
// documents) add each step on the way back out of a failure.
std::unexpected<Error> nest(Error error, std::variant<std::string, size_t> step);

// Like `members`, for readers that pass no path down: `member(key, value)` answers failures placed
// relative to the member, and this adds the member's name to them.
template<typename Member>
Read<void> fields(
    const Value& value, std::string_view expected, std::initializer_list<std::string_view> required, Member member)
{
    if (!value.is_object())
        return invalid_type(value, expected, {});
    for (auto it = value.begin(); it != value.end(); ++it) {
        Read<void> read = member(it.key(), *it);
        if (!read)
            return nest(std::move(read).error(), it.key());
    }
    for (std::string_view name : required) {
        if (!value.contains(std::string(name)))
            return missing(name, {});
    }
    return {};
}

// An array read element by element with `read_one(element)`, whose failures get the element's
// position added.
template<typename T, typename ReadOne>
Read<std::vector<T>> list(const Value& value, ReadOne read_one)
{
    if (!value.is_array())
        return invalid_type(value, "a sequence", {});
    std::vector<T> items;
    items.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        Read<T> item = read_one(value[i]);
        if (!item)
            return nest(std::move(item).error(), i);
        items.push_back(std::move(*item));
    }
    return items;
}

// Reads one document as record files are read: nesting `max_depth` levels deep or deeper fails with
// "recursion limit exceeded" and more than whitespace after the value with "trailing characters",
// each followed by " at line <line> column <column>".
[[nodiscard]] ampora::Result<Value> read_document(std::string_view text, size_t max_depth);

// Reads `text` strictly, decodes it with `decode` and words any failure with its position.
template<typename T, typename Decode>
ampora::Result<T> parse(std::string_view text, Decode decode);

// `parse` for a document read with read_document's rules.
template<typename T, typename Decode>
ampora::Result<T> parse_document(std::string_view text, size_t max_depth, Decode decode);

// " at line <line> column <column>" of the last character of the value at `at`.
std::string position(std::string_view text, const Path& at);

// The place as a person reads it: "zones[3].avgPriceEur"; "the top" for the document itself.
std::string path_text(const Path& at);

// The " at line <line> column <column>" ending of a reading failure's text; empty when it has none.
std::string stated_position(std::string_view failure);

template<typename T, typename Decode>
ampora::Result<T> decode_read(std::string_view text, ampora::Result<Value> value, Decode& decode)
{
    if (!value)
        return std::unexpected(std::move(value).error());
    Read<T> decoded = decode(*value, Path {});
    if (!decoded)
        return ampora::fail(decoded.error().message + position(text, decoded.error().at));
    return std::move(*decoded);
}

template<typename T, typename Decode>
ampora::Result<T> parse(std::string_view text, Decode decode)
{
    return decode_read<T>(text, ampora::json::read(text), decode);
}

template<typename T, typename Decode>
ampora::Result<T> parse_document(std::string_view text, size_t max_depth, Decode decode)
{
    return decode_read<T>(text, read_document(text, max_depth), decode);
}

}
