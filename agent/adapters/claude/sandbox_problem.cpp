// Recognising Claude Code's report of an unavailable sandbox.
#include "agent/adapters/claude/sandbox_problem.h"

#include <algorithm>
#include <array>
#include <vector>

namespace pellam_agent::claude {

namespace {

// The words a report may name each tool by, and the package that brings it.
struct SandboxTool {
    std::string_view word;
    std::string_view package;
};
constexpr std::array<SandboxTool, 5> sandbox_tools { { { "bubblewrap", "bubblewrap" }, { "bwrap", "bubblewrap" },
    { "socat", "socat" }, { "ripgrep", "ripgrep" }, { "rg", "ripgrep" } } };

bool word_character(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string joined(const std::vector<std::string_view>& names, std::string_view last_joint)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? last_joint : ", ";
        text += names[i];
    }
    return text;
}

}

std::optional<std::string> sandbox_problem(std::string_view error_line)
{
    if (error_line.find("sandbox required but unavailable") == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> missing;
    for (size_t at = 0; at < error_line.size();) {
        while (at < error_line.size() && !word_character(error_line[at]))
            ++at;
        size_t end = at;
        while (end < error_line.size() && word_character(error_line[end]))
            ++end;
        std::string_view word = error_line.substr(at, end - at);
        at = end;
        auto tool = std::ranges::find(sandbox_tools, word, &SandboxTool::word);
        std::string_view rest = error_line.substr(end);
        while (rest.starts_with(')'))
            rest.remove_prefix(1);
        if (tool == sandbox_tools.end() || !rest.starts_with(" not installed"))
            continue;
        if (std::ranges::find(missing, tool->package) == missing.end())
            missing.push_back(tool->package);
    }
    std::string sentence = "Claude Code cannot run commands in its sandbox on this device";
    std::vector<std::string_view> install { "bubblewrap", "socat" };
    if (!missing.empty()) {
        sentence += ": " + joined(missing, " and ") + (missing.size() == 1 ? " is" : " are") + " not installed";
        for (auto package : missing) {
            if (std::ranges::find(install, package) == install.end())
                install.push_back(package);
        }
    }
    std::string packages = joined(install, " ");
    return sentence + ". Install " + joined(install, " and ") + " (for example with \"sudo apt install " + packages
        + "\"), then start the turn again.";
}

}
