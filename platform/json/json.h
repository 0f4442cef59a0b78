// JSON values as Ampora reads and writes them: key order kept, outside text read strictly.
#pragma once

#include "platform/error.h"
#include "platform/json/node_allocator.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ampora::json {

// Objects keep the order their keys were inserted or read in.
using Value = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t,
    double, NodeAllocator>;

}

// Freeing a value takes its containers apart in place (value_teardown.cpp). That replaces a member of
// the library's insides as they are in 3.11.2; another version may lay them out otherwise, so it stops
// the build rather than quietly freeing values as the library does (and losing the faster teardown).
#if NLOHMANN_JSON_VERSION_MAJOR != 3 || NLOHMANN_JSON_VERSION_MINOR != 11 || NLOHMANN_JSON_VERSION_PATCH != 2
#error \
    "platform/json/value_teardown.cpp and the json_value::destroy specialization in platform/json/json.h were written for nlohmann/json 3.11.2: check them against this version's basic_json::json_value::destroy, then update the version test here."
#endif

namespace ampora::json::detail {
void free_array(Value::array_t* array) noexcept;
void free_object(Value::object_t* object) noexcept;
void free_string(Value::string_t* string) noexcept;
void free_binary(Value::binary_t* binary) noexcept;
}

// Inline, so that freeing a leaf costs the test of its kind and nothing more.
template<>
inline void ampora::json::Value::json_value::destroy(value_t t)
{
    switch (t) {
    case value_t::array:
        ampora::json::detail::free_array(array);
        break;
    case value_t::object:
        ampora::json::detail::free_object(object);
        break;
    case value_t::string:
        ampora::json::detail::free_string(string);
        break;
    case value_t::binary:
        ampora::json::detail::free_binary(binary);
        break;
    default:
        break;
    }
}

namespace ampora::json {

// Where a reader keeps an array of integers 0..255 as one binary value instead of a value per
// element: object keys from the top, and "*" for every element of an array, e.g.
// {"rows", "*", "file", "bytes"}. An array there that holds anything else stays an array.
using BytePath = std::vector<std::string>;

// Reads one JSON text. Unlike the library's own parser it refuses duplicate object keys and
// nesting deeper than max_depth; integers and floating-point numbers stay apart, and every error
// names the line and column where reading stopped.
struct ReadOptions {
    size_t max_depth = 256;
    // A large upload is an array of byte values; read there, it costs a byte per byte.
    std::vector<BytePath> byte_arrays;
};
[[nodiscard]] Result<Value> read(std::string_view text, ReadOptions options = {});

// "line <line> column <column>" (both from 1) of the byte at `offset`, as reading errors name it.
[[nodiscard]] std::string line_and_column(std::string_view text, size_t offset);

// Compact text; strings that are not valid UTF-8 are written with replacement characters.
[[nodiscard]] std::string write(const Value& value);

// Two-space indented text with every object's keys in ascending byte order, as stored files use.
[[nodiscard]] std::string write_sorted_pretty(const Value& value);

// Compact text with every object's keys in ascending byte order at every level.
[[nodiscard]] std::string write_sorted(const Value& value);

// A copy with every object's keys in ascending byte order at every level.
[[nodiscard]] Value sorted(const Value& value);

// Appends a member to an object without looking for an existing one: for building large objects
// from keys already known to be unique.
void append_unique(Value& object, std::string key, Value member);

// Structural equality in which an integer never equals a floating-point number (1 is not 1.0)
// and object key order does not matter.
[[nodiscard]] bool equal(const Value& a, const Value& b);

// How a value is named in "invalid type" texts: `string "abc"`, `integer `5``, `map`, ...
[[nodiscard]] std::string describe(const Value& value);

// A text as a refusal repeats it: valid UTF-8 (invalid sequences replaced by U+FFFD) and at most
// 40 code points, a longer one cut with an ellipsis.
[[nodiscard]] std::string excerpt(std::string_view text);

// "invalid type: <found>, expected <expected>"
[[nodiscard]] std::string invalid_type(const Value& found, std::string_view expected);

// "unknown variant `x`, expected `a` or `b`" and its longer forms, for a text that names none of
// an enumeration's variants.
[[nodiscard]] std::string unknown_variant(std::string_view found, std::span<const std::string_view> names);

// A finite number as itself; none, infinity and NaN as null.
[[nodiscard]] inline Value number_or_null(std::optional<double> number)
{
    return number && std::isfinite(*number) ? Value(*number) : Value(nullptr);
}

[[nodiscard]] inline bool is_integer(const Value& value) { return value.is_number_integer(); }

}
