// Search patterns judged before a search runs: limits first, then the literal folder, then every
// brace expansion piece by piece against the hidden folder's name.
#include "agent/permissions/policy/patterns.h"

#include "platform/text/text_fold.h"
#include "platform/text/utf8.h"

#include <algorithm>

namespace pellam_agent::policy {

namespace {

// Expands the first brace group and calls itself on each result, so later and nested groups are
// opened in turn: "a{b,c}d" gives "abd" and "acd". Fails on a brace without its partner or when
// the list is full, possibly leaving part of the list in `out`.
bool expand_into(std::string_view pattern, std::vector<std::string>& out)
{
    auto open = pattern.find('{');
    if (open == std::string_view::npos) {
        if (pattern.find('}') != std::string_view::npos || out.size() >= max_brace_expansions)
            return false;
        out.emplace_back(pattern);
        return true;
    }
    std::vector<std::string_view> alternatives;
    int depth = 0;
    size_t start = open + 1;
    for (size_t i = open; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                alternatives.push_back(pattern.substr(start, i - start));
                std::string_view prefix = pattern.substr(0, open);
                std::string_view suffix = pattern.substr(i + 1);
                std::string joined;
                // Each alternative is put back between the text before and after the group.
                // `joined` is reused, which works because the inner call has finished with it
                // before the next round.
                for (auto alternative : alternatives) {
                    joined.assign(prefix).append(alternative).append(suffix);
                    if (!expand_into(joined, out))
                        return false;
                }
                return true;
            }
        } else if (c == ',' && depth == 1) {
            alternatives.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    return false;
}

// One "[...]" class at `position` (just after the "["); moves past its "]". None when it never closes.
std::optional<bool> class_matches(std::string_view pattern, size_t& position, unsigned char byte)
{
    bool negated = position < pattern.size() && (pattern[position] == '!' || pattern[position] == '^');
    if (negated)
        ++position;
    bool found = false;
    bool first = true;
    while (position < pattern.size()) {
        unsigned char low = pattern[position];
        // A "]" in first place is an ordinary member, so "[]a]" matches "]" or "a".
        if (low == ']' && !first) {
            ++position;
            return found != negated;
        }
        first = false;
        // A range needs a character after the "-": "[a-c]" covers a to c, while in "[a-]" the "-"
        // stands for itself.
        if (position + 2 < pattern.size() && pattern[position + 1] == '-' && pattern[position + 2] != ']') {
            unsigned char high = pattern[position + 2];
            found = found || (byte >= low && byte <= high);
            position += 3;
        } else {
            found = found || byte == low;
            ++position;
        }
    }
    return std::nullopt;
}

// Runs class_matches() for its side effect of finding the closing "]"; the byte 0 is arbitrary and
// its match is ignored. name_matches() relies on this check when it reads a class result without
// testing it.
bool valid_classes(std::string_view pattern)
{
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '[')
            continue;
        size_t position = i + 1;
        if (!class_matches(pattern, position, 0))
            return false;
        // One less, because the loop adds one and must go on right behind the "]".
        i = position - 1;
    }
    return true;
}

// The pattern's bytes up to its first wildcard or brace.
std::string_view literal_head(std::string_view pattern)
{
    return pattern.substr(0, std::min(pattern.find_first_of("*?[{"), pattern.size()));
}

// Places the last whole folder before the first wildcard. "src/li*" is judged by "src", since "li"
// is only the start of a name; "*.ts" names no folder and stays Inside, its base having been
// judged by search_place().
Place base_place(std::string_view pattern, const std::vector<std::string>& base, const std::filesystem::path& project)
{
    auto head = literal_head(pattern);
    auto slash = head.rfind('/');
    std::string_view folder = slash == std::string_view::npos ? std::string_view {} : head.substr(0, slash);
    // An absolute pattern ignores the base. For "/x*" the folder comes out empty, and the root is
    // meant.
    if (pattern.starts_with('/'))
        return place(folder.empty() ? std::string_view("/") : folder, project);
    if (folder.empty())
        return Inside {};
    std::string joined;
    for (const auto& part : base)
        joined.append(part).append("/");
    joined.append(folder);
    return place(joined, project);
}

// The word counts in any letter case and without its dot, so a relative pattern such as
// "docs/Pellam*" is answered as the data folder too.
bool mentions_data_folder(std::string_view pattern, const std::filesystem::path& project)
{
    return ampora::text::lower_case(below_project(pattern, project)).find("pellam") != std::string::npos;
}

// Deepest nesting of braces: "{a,{b,c}}" gives 2. An unmatched "}" is passed over here and turned
// down later by expand_into().
int brace_depth(std::string_view pattern)
{
    int depth = 0;
    int deepest = 0;
    for (char c : pattern) {
        if (c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == '}' && depth > 0)
            --depth;
    }
    return deepest;
}

// Bounds the work before anything is expanded or matched, and rejects text that cannot be judged
// by eye or by byte: an empty pattern, broken UTF-8 or invisible characters.
bool within_limits(std::string_view pattern)
{
    if (pattern.empty() || pattern.size() > max_pattern_bytes)
        return false;
    // Bracket classes are turned away altogether, so no pattern that search_place() goes on to
    // expand holds one.
    if (size_t(std::ranges::count(pattern, '*')) > max_pattern_stars || pattern.find('[') != std::string_view::npos)
        return false;
    if (brace_depth(pattern) > max_brace_depth)
        return false;
    size_t position = 0;
    while (position < pattern.size()) {
        auto c = ampora::utf8::next(pattern, position);
        if (!c || invisible(*c))
            return false;
    }
    return true;
}

// One expansion, piece by piece: no piece may leave the folder, hide behind white space or a
// shell character, or match the hidden folder's name.
Place expansion_place(std::string_view expansion, const std::filesystem::path& project)
{
    auto below = below_project(expansion, project);
    std::string_view rest = below;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        auto piece = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view {} : rest.substr(slash + 1);
        if (piece.empty())
            continue;
        if (piece == "." || piece == ".." || ampora::text::trim_white_space(piece).size() != piece.size()
            || piece.find_first_of("\\$~") != std::string_view::npos)
            return Unclear {};
        // Only pieces that start with a dot are matched against the folder's name, after ASCII
        // letters are lowered: ".P*" can match ".pellam", ".g*" cannot. A piece that cannot be
        // judged counts as a match.
        if (piece.front() == '.') {
            std::string lowered(piece);
            std::ranges::transform(
                lowered, lowered.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
            auto matched = name_matches(lowered, ".pellam");
            if (!matched || *matched)
                return DataFolder {};
        }
    }
    // Comes after the loop, which skips empty pieces, so a match with the data folder is reported
    // ahead of a doubled slash.
    if (below.find("//") != std::string::npos)
        return Unclear {};
    return Inside {};
}

}

// All or nothing: a failure part way drops the expansions already collected.
std::optional<std::vector<std::string>> expand_braces(std::string_view pattern)
{
    std::vector<std::string> out;
    if (!expand_into(pattern, out))
        return std::nullopt;
    return out;
}

// Whether the whole name matches, with "*", "?" and classes; none when a class never closes.
// Letter case counts, so callers lower both sides first.
std::optional<bool> name_matches(std::string_view pattern, std::string_view name)
{
    if (!valid_classes(pattern))
        return std::nullopt;
    // Greedy matching that returns to the last "*" on a mismatch: linear in practice, and exact,
    // since a later "*" can always take over what an earlier one would have matched.
    size_t p = 0;
    size_t n = 0;
    size_t star = std::string_view::npos;
    size_t star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // Remembers where to resume, with the "*" taking nothing at first. For ".p*m" against
            // ".pellam", `star` is 3 and `star_name` is 2.
            star = ++p;
            star_name = n;
            continue;
        }
        if (p < pattern.size()) {
            size_t next = p + 1;
            bool one = false;
            if (pattern[p] == '?') {
                one = true;
            } else if (pattern[p] == '[') {
                one = *class_matches(pattern, next, static_cast<unsigned char>(name[n]));
            } else {
                one = pattern[p] == name[n];
            }
            if (one) {
                p = next;
                ++n;
                continue;
            }
        }
        // Without an earlier "*" there is nothing to widen, so the mismatch is final.
        if (star == std::string_view::npos)
            return false;
        // Lets the last "*" take one more byte and tries again. In the example it grows over "e",
        // "l", "l" and "a" until "m" matches the final byte.
        p = star;
        n = ++star_name;
    }
    // The name is used up, and what is left of the pattern may only be stars, which can match
    // nothing: ".pellam*" still matches.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Returns the first place that is not Inside, going from the folder to the pattern's limits, its
// literal start and then each expansion. Without a pattern the folder alone decides, and without
// either the search is Inside.
Place search_place(const std::optional<std::string>& folder, const std::optional<std::string>& pattern,
    const std::filesystem::path& project)
{
    std::vector<std::string> base;
    if (folder) {
        auto folder_place = place(*folder, project);
        if (!std::holds_alternative<Inside>(folder_place))
            return folder_place;
        // The folder's parts are the base for a relative pattern, so that it is placed from where
        // the search starts.
        base = plain_parts(*folder, project).value_or(std::vector<std::string> {});
    }
    if (!pattern)
        return Inside {};
    if (!within_limits(*pattern))
        return Unclear {};
    if (auto head = base_place(*pattern, base, project); !std::holds_alternative<Inside>(head))
        return head;
    if (mentions_data_folder(*pattern, project))
        return DataFolder {};
    auto expansions = expand_braces(*pattern);
    if (!expansions)
        return Unclear {};
    for (const auto& expansion : *expansions) {
        if (mentions_data_folder(expansion, project))
            return DataFolder {};
        if (auto head = base_place(expansion, base, project); !std::holds_alternative<Inside>(head))
            return head;
        if (auto pieces = expansion_place(expansion, project); !std::holds_alternative<Inside>(pieces))
            return pieces;
    }
    return Inside {};
}

}
