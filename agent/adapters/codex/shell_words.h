// Splitting a command line the way a shell splits it into words, for the commands Codex reports.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam_agent::codex {

// The words of `text` under the shell's quoting rules; nothing for an open quote or a trailing
// backslash.
[[nodiscard]] std::optional<std::vector<std::string>> split_outer(std::string_view text);

// True for the shells Codex wraps its commands in.
[[nodiscard]] bool is_wrapping_shell(std::string_view program);

// The script of a command of the form "<shell> -c <script>", or nothing.
[[nodiscard]] std::optional<std::string> wrapped_script(std::string_view command);

// The command as a person reads it: the script alone when the command only wraps it in a shell.
[[nodiscard]] std::string shown_command(std::string_view command);

}
