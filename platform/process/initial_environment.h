// Secret values out of the environment block a process started with. The kernel shows that block
// as /proc/<pid>/environ to every process of the same user for the process's whole life, whatever
// setenv and unsetenv later do to the pointer array.
#pragma once

#include "platform/error.h"

#include <functional>
#include <string_view>

namespace ampora::process {

// The bytes [first, end) of an environment block.
struct ByteSpan {
    const char* first = nullptr;
    const char* end = nullptr;
    [[nodiscard]] bool holds(const char* byte) const { return byte >= first && byte < end; }
};

using SecretName = std::function<bool(std::string_view name)>;
using KeepValue = std::function<ampora::Result<void>(std::string_view name, std::string_view value)>;

// For each "name=value" of the null-ended `entries` that lies in `block` and whose name
// `is_secret` picks: hands the first value of each name to `keep` (the one getenv answers), then
// zeroes the value's bytes in place. Entries outside the block are left alone. Stops at the first
// failure of `keep`, with that entry unwiped.
[[nodiscard]] ampora::Result<void> wipe_secret_values(
    char** entries, ByteSpan block, const SecretName& is_secret, const KeepValue& keep);

// The env_start and env_end of a /proc/<pid>/stat line.
[[nodiscard]] ampora::Result<ByteSpan> environment_block_of_stat(std::string_view stat);

// The same for this process's own environment: each picked variable gets a heap copy through
// setenv, so getenv still answers it, before its original bytes are zeroed. Main thread only,
// before any other thread exists.
[[nodiscard]] ampora::Result<void> wipe_secrets_from_initial_environment(const SecretName& is_secret);

}
