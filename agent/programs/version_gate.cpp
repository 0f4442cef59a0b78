// Version words and the version each agent program must have.
#include "agent/programs/version_gate.h"

#include "platform/text/text_fold.h"

#include <charconv>

namespace pellam_agent::discover {

namespace {

// Decides from the line a program printed whether the host can drive it. The line is split into
// words, the first word of three dotted numbers becomes the version, and that is compared with a
// minimum for Claude or an exact major and minor for Codex. The answer is a sentence for the
// person, or nothing when the version is accepted.
constexpr Version oldest_claude = { 2, 1, 332 };
// Codex changes its protocol between minor versions, so exactly one is driven.
constexpr uint64_t codex_major = 0;
constexpr uint64_t codex_minor = 172;

std::optional<uint64_t> version_piece(std::string_view piece)
{
    // from_chars takes no plus sign, so one is removed first: "+5" reads as 5, while "++5" and a
    // lone "+" fail.
    if (piece.starts_with('+'))
        piece.remove_prefix(1);
    if (piece.empty())
        return std::nullopt;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Refuses numbers too large for 64 bits and anything left after the digits, such as
    // "332-beta".
    if (error != std::errc() || end != piece.data() + piece.size())
        return std::nullopt;
    return value;
}

std::optional<Version> version_word(std::string_view word)
{
    Version version {};
    for (size_t index = 0; index < 3; ++index) {
        size_t dot = word.find('.');
        bool last = index == 2;
        if (last != (dot == std::string_view::npos))
            return std::nullopt;
        auto piece = version_piece(word.substr(0, dot));
        if (!piece)
            return std::nullopt;
        version[index] = *piece;
        if (!last)
            word.remove_prefix(dot + 1);
    }
    return version;
}

std::string dotted(const Version& version)
{
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]);
}

}

std::optional<Version> parse_version(std::string_view text)
{
    // Words of another form are passed over, so "codex-cli 0.172.3" gives 0.172.3.
    for (std::string_view word : ampora::text::split_white_space(text)) {
        if (auto version = version_word(word))
            return version;
    }
    return std::nullopt;
}

std::optional<std::string> too_old(Harness program, std::string_view version_line,
    const std::function<std::optional<std::string>()>& codex_admin_problem)
{
    auto version = parse_version(version_line);
    std::string codex_wanted = std::to_string(codex_major) + "." + std::to_string(codex_minor);
    if (program == Harness::Claude) {
        std::string needs = "Pellam needs " + dotted(oldest_claude) + " or newer.";
        if (!version)
            return "Pellam could not read the version of Claude Code (\"" + std::string(version_line)
                + "\"); update it (in Terminal: claude update). " + needs;
        // Arrays compare from the left: 2.1.331 is older than 2.1.332, but 2.2.0 is newer.
        if (*version < oldest_claude)
            return "Claude Code " + dotted(*version) + " is too old; update it (in Terminal: claude update). " + needs;
        return std::nullopt;
    }
    if (!version)
        return "Could not read the Codex version (\"" + std::string(version_line) + "\"). This agent needs Codex "
            + codex_wanted + ".";
    if ((*version)[0] != codex_major || (*version)[1] != codex_minor)
        return "This agent needs Codex " + codex_wanted + ". This device has Codex " + dotted(*version)
            + ". Install Codex " + codex_wanted + " with npm install -g @openai/codex@" + codex_wanted + ".";
    // Asked last, so device settings are named only for a Codex of the right version. An empty
    // function counts as no problem.
    return codex_admin_problem ? codex_admin_problem() : std::nullopt;
}

}
