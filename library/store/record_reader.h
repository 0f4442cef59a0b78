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

namespace quillon_lib::library::store::record {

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

// Reads `text` strictly, decodes it with `decode` and words any failure with its position.
template<typename T, typename Decode>
ampora::Result<T> parse(std::string_view text, Decode decode);

// " at line <line> column <column>" of the last character of the value at `at`.
std::string position(std::string_view text, const Path& at);

template<typename T, typename Decode>
ampora::Result<T> parse(std::string_view text, Decode decode)
{
    auto value = ampora::json::read(text);
    if (!value)
        return std::unexpected(std::move(value).error());
    Read<T> decoded = decode(*value, Path {});
    if (!decoded)
        return ampora::fail(decoded.error().message + position(text, decoded.error().at));
    return std::move(*decoded);
}

}
