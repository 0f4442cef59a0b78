// The shell's word splitting for reported commands.
#include "agent/adapters/codex/shell_words.h"

#include <array>

namespace pellam_agent::codex {

// Splits a reported command line by the shell's quoting rules and takes the script out of a "shell
// -c script" wrapper. split_outer only removes quotes and escapes: it expands nothing, and
// operators such as "|" stay ordinary text. wrapped_script builds on it to recognise the wrapper,
// and shown_command falls back to the full command when there is none.
std::optional<std::vector<std::string>> split_outer(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty(), so that '' still yields an empty word.
    bool in_word = false;
    size_t i = 0;
    auto finish = [&] {
        if (in_word)
            words.push_back(std::move(word));
        // A moved-from string has no specified content, so it is cleared before the next word.
        word.clear();
        in_word = false;
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            finish();
            ++i;
        } else if (c == '\\') {
            // A backslash at the very end has nothing to escape, so the text is rejected, as it is
            // for an unclosed quote.
            if (i + 1 >= text.size())
                return std::nullopt;
            in_word = true;
            if (text[i + 1] != '\n')
                word += text[i + 1];
            i += 2;
        } else if (c == '\'') {
            // Backslashes mean nothing inside single quotes, so the next quote always closes. The
            // word stays open afterwards: 'it'\''s' joins three pieces into it's.
            size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            in_word = true;
            word.append(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == '"') {
            in_word = true;
            ++i;
            while (true) {
                if (i >= text.size())
                    return std::nullopt;
                char inner = text[i];
                if (inner == '"') {
                    ++i;
                    break;
                }
                if (inner == '\\' && i + 1 < text.size()) {
                    char next = text[i + 1];
                    // Inside double quotes a backslash escapes only these characters; before
                    // another, as in "a\qb", it stays in the word.
                    if (next == '"' || next == '$' || next == '`' || next == '\\') {
                        word += next;
                        i += 2;
                        continue;
                    }
                    if (next == '\n') {
                        // A backslash before a newline continues the line, so both characters
                        // vanish.
                        i += 2;
                        continue;
                    }
                }
                word += inner;
                ++i;
            }
        } else {
            in_word = true;
            word += c;
            ++i;
        }
    }
    finish();
    return words;
}

bool is_wrapping_shell(std::string_view program)
{
    // Full paths only: a bare "sh" could be whichever program the search path finds first.
    constexpr std::array<std::string_view, 6> shells
        = { "/bin/sh", "/bin/zsh", "/bin/bash", "/usr/bin/sh", "/usr/bin/zsh", "/usr/bin/bash" };
    for (auto shell : shells) {
        if (program == shell)
            return true;
    }
    return false;
}

std::optional<std::string> wrapped_script(std::string_view command)
{
    auto words = split_outer(command);
    // The count is tested first, since the indexing after it needs three words. Options joined as
    // "-lc" do not match.
    if (!words || words->size() != 3 || !is_wrapping_shell((*words)[0]) || (*words)[1] != "-c")
        return std::nullopt;
    return std::move((*words)[2]);
}

std::string shown_command(std::string_view command)
{
    auto script = wrapped_script(command);
    return script ? *script : std::string(command);
}

}
