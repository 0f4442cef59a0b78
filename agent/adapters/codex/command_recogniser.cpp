// Recognising plain reading commands.
#include "agent/adapters/codex/command_recogniser.h"

#include "agent/adapters/codex/shell_words.h"
#include "agent/programs/program_discovery.h"
#include "platform/text/utf8.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

namespace pellam_agent::codex {

namespace {

namespace fs = std::filesystem;

// Decides whether a shell command does nothing but read files, and whether those reads are
// allowed. The script is split into literal words, a parser for the named program lists the paths
// it would read, and the folder the program comes from is checked. The policy then judges the
// working folder and each path in turn. The parsers accept only spellings they know and return
// nothing for the rest, which ends here as a request to ask about the command.
policy::Decision not_plain() { return policy::Ask { "command", std::nullopt }; }

// Empty text is not a number, so a bare "-" given to head or a range such as "1,p" given to sed
// fails.
bool is_digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A lone "-" fails on length. Long options fail too, because no caller lists "-" among its
// letters.
bool letters_in(std::string_view word, std::string_view allowed)
{
    return word.size() > 1 && word[0] == '-'
        && std::all_of(word.begin() + 1, word.end(), [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

bool is_alphanumeric(char32_t c) { return u_isalnum(static_cast<UChar32>(c)); }

// Covers the control codes below the space, DEL, and the range 0x80 to 0x9f.
bool is_control(char32_t c) { return c <= 0x1f || (c >= 0x7f && c <= 0x9f); }

// Letters and digits only (Unicode ones count); `empty_ok` for the two-word type form.
bool type_name(std::string_view text, bool empty_ok)
{
    if (text.empty())
        return empty_ok;
    size_t position = 0;
    while (position < text.size()) {
        // Each call moves `position` past one character, and malformed text yields no character
        // and is refused.
        auto c = ampora::utf8::next(text, position);
        if (!c || !is_alphanumeric(*c))
            return false;
    }
    return true;
}

// A sed range followed by "p": N, $, or two of those joined by ",".
bool print_range(std::string_view word)
{
    if (!word.ends_with('p'))
        return false;
    word.remove_suffix(1);
    // For "1,20p" the "p" is dropped and the parts "1" and "20" both pass. "1,2,3p" fails because
    // the second part is "2,3", and "p" alone fails because nothing is left.
    auto end = [](std::string_view part) { return part == "$" || is_digits(part); };
    size_t comma = word.find(',');
    if (comma == std::string_view::npos)
        return end(word);
    return end(word.substr(0, comma)) && end(word.substr(comma + 1));
}

// The paths are kept as typed and placed under the working folder later. An empty list is a valid
// result: pwd reads no file, and rg without a path searches the working folder.
struct Reading {
    std::vector<std::string> paths;
    // rg only: the hidden data folder is kept out of the search.
    bool excludes_data = false;
};

// Option words of letters from `letters` anywhere, every other word a path ("-" alone too).
std::optional<Reading> letter_option_reads(const std::vector<std::string>& args, std::string_view letters)
{
    Reading reading;
    for (const auto& word : args) {
        if (word.starts_with('-') && word != "-") {
            if (!letters_in(word, letters))
                return std::nullopt;
        } else {
            reading.paths.push_back(word);
        }
    }
    return reading;
}

std::optional<Reading> ls_reads(const std::vector<std::string>& args)
{
    // The letters leave out "R", so a recursive listing is not recognised. With no path, ls lists
    // the current folder, which is added so that it gets judged.
    auto reading = letter_option_reads(args, "lahA1FtrSdGpno");
    if (reading && reading->paths.empty())
        reading->paths.push_back(".");
    return reading;
}

std::optional<Reading> cat_reads(const std::vector<std::string>& args)
{
    // Options count only before the first path and one to a word. "cat -n a.txt" reads a.txt,
    // while "cat a.txt -n" and "cat -bn a.txt" are refused by reads_of.
    size_t first = 0;
    while (first < args.size() && (args[first] == "-n" || args[first] == "-b" || args[first] == "-s"))
        ++first;
    auto paths = reads_of({ args.begin() + static_cast<ptrdiff_t>(first), args.end() });
    // Without a file cat would read its standard input, which gives no path to judge.
    if (!paths || paths->empty())
        return std::nullopt;
    return Reading { std::move(*paths) };
}

std::optional<Reading> nl_reads(const std::vector<std::string>& args)
{
    // No option of nl is accepted, and at least one file must be named.
    auto paths = reads_of(args);
    if (!paths || paths->empty())
        return std::nullopt;
    return Reading { std::move(*paths) };
}

std::optional<Reading> wc_reads(const std::vector<std::string>& args)
{
    auto reading = letter_option_reads(args, "lwcm");
    if (!reading || reading->paths.empty())
        return std::nullopt;
    return reading;
}

std::optional<Reading> head_tail_reads(const std::vector<std::string>& args)
{
    Reading reading;
    // Counts come in three forms: "-n 20", "-n20" and "-20". Anything else after a dash is
    // refused, so "tail -f log" and "tail -n +5 log" are not recognised.
    for (size_t i = 0; i < args.size(); ++i) {
        const auto& word = args[i];
        if (word == "-n" || word == "-c") {
            if (i + 1 >= args.size() || !is_digits(args[i + 1]))
                return std::nullopt;
            // Steps over the count so that it is not taken for a path.
            ++i;
        } else if (word.starts_with("-n") || word.starts_with("-c")) {
            if (!is_digits(std::string_view(word).substr(2)))
                return std::nullopt;
        } else if (word.starts_with('-')) {
            if (!is_digits(std::string_view(word).substr(1)))
                return std::nullopt;
        } else {
            reading.paths.push_back(word);
        }
    }
    if (reading.paths.empty())
        return std::nullopt;
    return reading;
}

std::optional<Reading> sed_reads(const std::vector<std::string>& args)
{
    // Only the form "sed -n 1,20p file" passes, hence three words at least. Other sed scripts can
    // write files or run commands, so just a print range is accepted.
    if (args.size() < 3 || args[0] != "-n" || !print_range(args[1]))
        return std::nullopt;
    auto paths = reads_of({ args.begin() + 2, args.end() });
    if (!paths || paths->empty())
        return std::nullopt;
    return Reading { std::move(*paths) };
}

std::optional<Reading> grep_reads(const std::vector<std::string>& args)
{
    // The pattern and the paths are gathered together, since an "-e" that settles which is which
    // may come after them.
    std::vector<std::string> operands;
    bool pattern_given = false;
    bool options_end = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const auto& word = args[i];
        if (options_end || !word.starts_with('-')) {
            operands.push_back(word);
        } else if (word == "--") {
            options_end = true;
        } else if (word == "-e" || word == "--regexp") {
            if (i + 1 >= args.size())
                return std::nullopt;
            pattern_given = true;
            // The pattern is skipped unchecked because it names no file. Left in place, it could
            // be parsed as an option.
            ++i;
        } else if (word == "-A" || word == "-B" || word == "-C" || word == "-m") {
            if (i + 1 >= args.size() || !is_digits(args[i + 1]))
                return std::nullopt;
            ++i;
        } else if (word.size() > 2 && std::string_view("ABCm").find(word[1]) != std::string_view::npos) {
            // The attached form, such as "-A3", must be digits to the end of the word.
            if (!is_digits(std::string_view(word).substr(2)))
                return std::nullopt;
        } else if (!letters_in(word, "inHhcwlLvFEoxsq")) {
            return std::nullopt;
        }
    }
    if (!pattern_given) {
        if (operands.empty())
            return std::nullopt;
        // Without "-e" the first operand is the pattern: "grep foo a.txt" reads only a.txt.
        operands.erase(operands.begin());
    }
    if (operands.empty())
        return std::nullopt;
    return Reading { std::move(operands) };
}

// These match as whole words, so "--color=always" is not covered by "--color=never" and ends up
// refused.
constexpr std::array<std::string_view, 22> rg_flags = { "--no-config", "--no-ignore", "--smart-case", "--no-heading",
    "--heading", "--line-number", "--no-line-number", "--ignore-case", "--case-sensitive", "--word-regexp",
    "--line-regexp", "--fixed-strings", "--with-filename", "--no-filename", "--files-with-matches",
    "--files-without-match", "--files", "--count", "--invert-match", "--color=never", "--sort=path", "--column" };
// Accepted only with the number joined on, as in "--context=3"; the two-word form is refused.
constexpr std::array<std::string_view, 4> rg_numbers
    = { "--max-count", "--context", "--before-context", "--after-context" };
// Each entry excludes the data folder, and rg matches an iglob without regard to case.
constexpr std::array<std::string_view, 5> data_iglobs
    = { "!.pellam", "!.pellam/", "!.pellam/**", "!**/.pellam", "!**/.pellam/**" };
// Plain globs are case sensitive, so the brackets spell out both cases of each letter.
constexpr std::string_view data_glob = "!.[pP][eE][lL][lL][aA][mM]";

template<size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word)
{
    return std::find(list.begin(), list.end(), word) != list.end();
}

// One dash and letters: plain letters, or A, B, C, m with a number attached or in the next word.
bool rg_letters(const std::vector<std::string>& args, size_t& i)
{
    // "-nC3" passes: "n" is plain and "C" takes the "3". "-nC" followed by "3" passes as well, and
    // moves the caller's index past the number. "-C3n" fails because "3n" is not a number.
    std::string_view word = args[i];
    for (size_t at = 1; at < word.size(); ++at) {
        char letter = word[at];
        if (std::string_view("nNiISsFwxlcvHq").find(letter) != std::string_view::npos)
            continue;
        if (std::string_view("ABCm").find(letter) == std::string_view::npos)
            return false;
        auto attached = word.substr(at + 1);
        if (!attached.empty())
            return is_digits(attached);
        if (i + 1 >= args.size() || !is_digits(args[i + 1]))
            return false;
        ++i;
        return true;
    }
    return true;
}

std::optional<Reading> rg_reads(const std::vector<std::string>& args)
{
    std::vector<std::string> operands;
    bool pattern_given = false, files = false, no_config = false, no_ignore = false, excludes = false;
    bool options_end = false;
    // Takes the next word and moves the index onto it, so the loop does not read it again as an
    // option or path. At the end of the list it returns nothing.
    auto value_of = [&](size_t& i) -> std::optional<std::string> {
        if (i + 1 >= args.size())
            return std::nullopt;
        return args[++i];
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (options_end || !word.starts_with('-')) {
            operands.push_back(word);
            continue;
        }
        if (word == "-") {
            return std::nullopt;
        } else if (word == "--") {
            options_end = true;
        } else if (listed(rg_flags, word)) {
            // These only ever switch on, so order and repeats do not matter.
            no_config |= word == "--no-config";
            no_ignore |= word == "--no-ignore";
            files |= word == "--files";
        } else if (word == "-e" || word == "--regexp") {
            if (!value_of(i))
                return std::nullopt;
            pattern_given = true;
        } else if (word == "-t" || word == "-T" || word == "--type" || word == "--type-not") {
            auto type = value_of(i);
            if (!type || !type_name(*type, true))
                return std::nullopt;
        } else if (word.starts_with("--type=") || word.starts_with("--type-not=")) {
            if (!type_name(std::string_view(word).substr(word.find('=') + 1), false))
                return std::nullopt;
        } else if (word == "--iglob" || word.starts_with("--iglob=")) {
            // The joined form is cut after the eight characters of "--iglob=". Only the two-word
            // form takes another word.
            auto glob = word == "--iglob" ? value_of(i) : std::optional(word.substr(8));
            if (!glob || !listed(data_iglobs, *glob))
                return std::nullopt;
            excludes = true;
        } else if (word == "--glob" || word.starts_with("--glob=") || word == "-g") {
            auto glob = word == "--glob=" || word.starts_with("--glob=") ? std::optional(word.substr(7)) : value_of(i);
            // No other glob is accepted. In rg a later glob overrides an earlier one, so a free
            // one could bring the data folder back into the search.
            if (!glob || *glob != data_glob)
                return std::nullopt;
            excludes = true;
        } else if (word.starts_with("--") && word.find('=') != std::string::npos) {
            auto name = std::string_view(word).substr(0, word.find('='));
            if (!listed(rg_numbers, name) || !is_digits(std::string_view(word).substr(word.find('=') + 1)))
                return std::nullopt;
        } else if (word.starts_with("--") || !rg_letters(args, i)) {
            return std::nullopt;
        }
    }
    // A config file could add options that the command does not show, and ignore files could
    // change what is searched. Both must be switched off explicitly.
    if (!no_config || !no_ignore)
        return std::nullopt;
    // With "--files" there is no pattern, so the first operand is already a path. Otherwise "foo
    // src" leaves just "src".
    if (!pattern_given && !files) {
        if (operands.empty())
            return std::nullopt;
        operands.erase(operands.begin());
    }
    // Having no path is fine here, because decide_command then puts in the working folder.
    return Reading { std::move(operands), excludes };
}

std::optional<Reading> reads(std::string_view program, const std::vector<std::string>& args)
{
    // Names are compared exactly, so "/bin/ls" is not recognised.
    if (program == "ls")
        return ls_reads(args);
    if (program == "cat")
        return cat_reads(args);
    if (program == "nl")
        return nl_reads(args);
    if (program == "wc")
        return wc_reads(args);
    if (program == "head" || program == "tail")
        return head_tail_reads(args);
    if (program == "sed")
        return sed_reads(args);
    if (program == "pwd")
        return args.empty() ? std::optional(Reading {}) : std::nullopt;
    if (program == "grep")
        return grep_reads(args);
    if (program == "rg")
        return rg_reads(args);
    return std::nullopt;
}

bool accepted_folder(const fs::path& folder, std::string_view program, const CommandPrograms& programs)
{
    if (folder == "/bin" || folder == "/usr/bin" || folder == "/usr/local/bin")
        return true;
    // Codex's own folder counts for rg alone. Another program found there is refused, even when a
    // system folder has one of the same name.
    return program == "rg" && programs.codex_search_folder && folder == *programs.codex_search_folder;
}

bool is_folder(const std::string& path)
{
    // With the error code, a missing or unreadable path gives false instead of an exception.
    std::error_code error;
    return fs::is_directory(path, error);
}

}

CommandPrograms CommandPrograms::with(std::optional<std::filesystem::path> codex_search_folder)
{
    CommandPrograms programs;
    // Codex's folder goes ahead of the system ones, so its rg is found first. It is copied here
    // because the move below empties the argument.
    if (codex_search_folder)
        programs.search_folders.push_back(*codex_search_folder);
    for (const char* folder : { "/usr/bin", "/bin", "/usr/sbin", "/sbin" })
        programs.search_folders.emplace_back(folder);
    programs.codex_search_folder = std::move(codex_search_folder);
    return programs;
}

CommandPrograms CommandPrograms::of(const std::filesystem::path& codex_program)
{
    std::error_code error;
    // Links are resolved first, so a launcher linked from elsewhere leads to the real package
    // folder.
    auto real = fs::canonical(codex_program, error);
    // The package is two levels above the program: /x/bin/codex gives /x. A program directly in
    // the root has no such folder, so only the system folders are searched.
    if (error || !real.has_parent_path() || !real.parent_path().has_parent_path()
        || real.parent_path() == real.parent_path().parent_path())
        return with(std::nullopt);
    auto package = real.parent_path().parent_path();
    std::vector<fs::path> candidates { package / "vendor" };
    // The platform package sits below Codex's own, or beside it where npm lays packages out flat.
    auto add_platform_packages = [&candidates](const fs::path& scope) {
        // A folder that cannot be listed sets the error, and the loop ends without adding more.
        std::error_code listing;
        for (fs::directory_iterator entry(scope, listing), end; !listing && entry != end; entry.increment(listing)) {
            auto name = entry->path().filename().string();
            if (name.starts_with("codex-") && name.size() > 5)
                candidates.push_back(entry->path() / "vendor");
        }
    };
    add_platform_packages(package / "node_modules/@openai");
    if (package.parent_path().filename() == "@openai")
        add_platform_packages(package.parent_path());
    for (const auto& candidate : candidates) {
        std::error_code listing;
        for (fs::directory_iterator entry(candidate, listing), end; !listing && entry != end;
             entry.increment(listing)) {
            // Looks one level below each vendor folder, and the first executable rg settles the
            // answer.
            auto folder = entry->path() / "codex-path";
            if (is_executable(folder / "rg"))
                return with(folder);
        }
    }
    return with(std::nullopt);
}

std::optional<std::vector<std::string>> split_script(std::string_view script)
{
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: '' must still count as an argument.
    bool in_word = false;
    size_t position = 0;
    while (position < script.size()) {
        size_t start = position;
        auto c = ampora::utf8::next(script, position);
        if (!c)
            return std::nullopt;
        // Only spaces and tabs part words. A newline falls through to the last branch and is
        // refused, so a script of several lines does not pass.
        if (*c == ' ' || *c == '\t') {
            if (in_word)
                words.push_back(std::exchange(word, {}));
            in_word = false;
        } else if (*c == '\'' || *c == '"') {
            char32_t quote = *c;
            in_word = true;
            while (true) {
                if (position >= script.size())
                    return std::nullopt;
                size_t inner_start = position;
                auto inner = ampora::utf8::next(script, position);
                if (!inner || is_control(*inner))
                    return std::nullopt;
                // The closing quote ends the quoting but not the word, so a'b c'd becomes the
                // single word "ab cd".
                if (*inner == quote)
                    break;
                // Within double quotes the shell may still act on these four, so the text would
                // not be what the program receives. Single quotes keep them literal.
                if (quote == '"' && (*inner == '!' || *inner == '$' || *inner == '\\' || *inner == '`'))
                    return std::nullopt;
                word.append(script.substr(inner_start, position - inner_start));
            }
        } else {
            // Characters outside this list, such as "*", "~", "|", ";" and ">", have a meaning to
            // the shell and refuse the whole script.
            bool plain = is_alphanumeric(*c)
                || std::string_view("+,-./:=@_").find(static_cast<char>(*c)) != std::string_view::npos;
            // The cast above keeps only the low byte: U+202F would become 0x2f and pass as "/".
            // This check turns such characters away.
            if (*c > 0x7f && !is_alphanumeric(*c))
                plain = false;
            // An "=" is accepted inside a word, as in "--type=cpp", but not at its start, where
            // some shells expand it.
            if (!plain || (*c == '=' && !in_word))
                return std::nullopt;
            in_word = true;
            word.append(script.substr(start, position - start));
        }
    }
    if (in_word)
        words.push_back(std::move(word));
    if (words.empty())
        return std::nullopt;
    return words;
}

std::string path_from(const std::filesystem::path& working_folder, std::string_view operand)
{
    // Stops at one character so that the root stays "/".
    while (operand.size() > 1 && operand.ends_with('/'))
        operand.remove_suffix(1);
    if (operand.starts_with('/'))
        return std::string(operand);
    if (operand.starts_with("./"))
        operand.remove_prefix(2);
    if (operand.empty() || operand == ".")
        return working_folder.string();
    // In /w, "src/" and "./src" both become "/w/src", and "." becomes "/w". Any ".." is left in
    // place for the policy to deal with.
    return working_folder.string() + "/" + std::string(operand);
}

bool is_executable(const std::filesystem::path& path) { return discover::is_executable(path); }

std::optional<std::vector<std::string>> reads_of(const std::vector<std::string>& words)
{
    // Even a lone "-" is refused, since programs commonly take it to mean standard input.
    for (const auto& word : words) {
        if (word.starts_with('-'))
            return std::nullopt;
    }
    return words;
}

policy::Decision decide_command(std::string_view command, const std::filesystem::path& working_folder,
    const std::filesystem::path& project, const CommandPrograms& programs, const PolicyJudge& policy)
{
    auto script = wrapped_script(command);
    // Without a folder of its own, no path of the command can be placed.
    if (!script || !working_folder.is_absolute())
        return not_plain();
    auto words = split_script(*script);
    if (!words)
        return not_plain();
    // split_script does not return an empty list, so taking the first word and the range after it
    // is valid.
    std::string program = words->front();
    auto reading = reads(program, { words->begin() + 1, words->end() });
    if (!reading)
        return not_plain();

    // The first folder holding the program decides, as in a shell's own search. If that folder is
    // not accepted, a later one is not tried: /usr/sbin is searched but not accepted.
    auto found = std::find_if(programs.search_folders.begin(), programs.search_folders.end(),
        [&](const fs::path& folder) { return is_executable(folder / program); });
    if (found == programs.search_folders.end() || !accepted_folder(*found, program, programs))
        return not_plain();

    // Each path is put to the policy as though the Read tool had asked for it.
    auto read_decision = [&](const std::string& path) {
        return policy("Read", ampora::json::Value { { "file_path", path } }, project);
    };
    // The working folder is judged even when the command names only absolute paths or, like pwd,
    // none. Kinds of ask other than "pellam-data" are reported as "outside".
    auto here = read_decision(working_folder.string());
    if (auto* ask = std::get_if<policy::Ask>(&here))
        return policy::Ask { ask->kind == "pellam-data" ? "pellam-data" : "outside", ask->target };
    if (!std::holds_alternative<policy::Allow>(here))
        return not_plain();

    std::vector<std::string> paths;
    for (const auto& operand : reading->paths)
        paths.push_back(path_from(working_folder, operand));
    // Filled in before the loop so that the folder check for rg applies to it too.
    if (program == "rg" && paths.empty())
        paths.push_back(working_folder.string());
    std::optional<policy::Ask> outside;
    for (const auto& path : paths) {
        auto decision = read_decision(path);
        if (std::holds_alternative<policy::Allow>(decision)) {
            // The folder itself may be allowed while a search through it could reach the data
            // folder, so the command must carry one of the excluding globs. A single file needs
            // none.
            if (program == "rg" && !reading->excludes_data && is_folder(path))
                return policy::Ask { "pellam-data", std::nullopt };
            if (program == "grep" && is_folder(path))
                return not_plain();
        } else if (auto* ask = std::get_if<policy::Ask>(&decision)) {
            // The data folder outranks other asks and ends the loop at once. An outside path is
            // only remembered, so with an outside path first and a data path second the answer is
            // "pellam-data".
            if (ask->kind == "pellam-data")
                return policy::Ask { "pellam-data", std::nullopt };
            // Only the first outside path is kept, and its target is the one reported.
            if (!outside)
                outside = *ask;
        } else {
            return not_plain();
        }
    }
    if (outside)
        return policy::Ask { "outside", outside->target };
    // Reached when the working folder and every listed path were allowed; for pwd the working
    // folder alone decides.
    return policy::Allow {};
}

}
