// Whether a shell command Codex asks to run is one plain read of files inside the project, which
// needs no question, or must be put to the person, and with which kind of question. It knows a
// few programs with a few options, refuses whatever it does not fully understand, and judges every
// path with the permission policy's rule for reading.
#pragma once

#include "agent/adapters/codex/codex_reader.h"
#include "agent/permissions/decision.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam_agent::codex {

struct CommandPrograms {
    // Where a command's program is looked for, in order.
    std::vector<std::filesystem::path> search_folders;
    // The folder with the search program that comes with Codex.
    std::optional<std::filesystem::path> codex_search_folder;

    // Found once per turn from the path of the Codex program.
    [[nodiscard]] static CommandPrograms of(const std::filesystem::path& codex_program);
    // The system folders after the Codex search folder, when there is one.
    [[nodiscard]] static CommandPrograms with(std::optional<std::filesystem::path> codex_search_folder);
};

// The decision on running `command` in `working_folder`; `policy` judges reads in `project`.
[[nodiscard]] policy::Decision decide_command(std::string_view command, const std::filesystem::path& working_folder,
    const std::filesystem::path& project, const CommandPrograms& programs, const PolicyJudge& policy);

// The words of a script under the strict rule: plain characters outside quotes, no expansion of any
// kind inside them. Nothing when the script is not that plain.
[[nodiscard]] std::optional<std::vector<std::string>> split_script(std::string_view script);

// An operand as an absolute path from the working folder, without any other normalisation.
[[nodiscard]] std::string path_from(const std::filesystem::path& working_folder, std::string_view operand);

// A regular file (after links) with an execute bit.
[[nodiscard]] bool is_executable(const std::filesystem::path& path);

// The operands of `words` when none of them looks like an option.
[[nodiscard]] std::optional<std::vector<std::string>> reads_of(const std::vector<std::string>& words);

}
