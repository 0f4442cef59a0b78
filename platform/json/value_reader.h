// One pass from JSON text straight to a Value, for the texts that read without error.
#pragma once

#include "platform/json/json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ampora::json::detail {

// One step of the path from the top to the value being read, for matching byte paths.
struct PathStep {
    enum Kind { Key, Element } kind;
    std::string key;
};

// Whether an array read at `at` is to be kept as bytes.
[[nodiscard]] bool at_byte_path(const std::vector<BytePath>& byte_arrays, const std::vector<PathStep>& at);

// The value of `text` under read's rules, or nothing when the text breaks one of them (or is one
// this reader leaves to the library's parser, such as a float that underflows or very deep nesting).
// It names no errors: read reads a refused text again with the library's parser to word them.
[[nodiscard]] std::optional<Value> read_valid(std::string_view text, const ReadOptions& options);

// The same rules through the library's event parser, slower but naming every error with its place.
[[nodiscard]] Result<Value> read_with_library(std::string_view text, const ReadOptions& options);

}
