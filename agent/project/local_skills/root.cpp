// One root's folders and the SKILL.md rules: size, links, front matter, name and the agent's text.
#include "agent/project/local_skills/local_skills.h"

#include "platform/fs/real_path.h"
#include "platform/text/trim.h"
#include "platform/text/utf8.h"

namespace quillon_lib::library::local_skills {

namespace {

constexpr uint64_t skill_file_limit = 131'072;
// Counted in bytes over the complete name, including a namespace and its colon.
constexpr size_t name_limit = 160;
constexpr size_t source_limit = 512;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The defaults describe a file without front matter: no name, invocable, and a body that starts at
// the first byte.
struct FrontMatter {
    std::optional<std::string> name;
    bool user_invocable = true;
    // Where the body starts, after the closing line.
    size_t body_start = 0;
};

// The next line from `position` without its line feed, and where the line after it starts.
std::pair<std::string_view, size_t> line_at(std::string_view text, size_t position)
{
    size_t end = text.find('\n', position);
    // A last line without a line feed gives the text's size as the next start, which ends the loop
    // in front_matter.
    if (end == std::string_view::npos)
        return { text.substr(position), text.size() };
    return { text.substr(position, end - position), end + 1 };
}

std::string_view trim_right(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string_view unquoted(std::string_view value)
{
    value = ampora::text::trim(value);
    auto quote = [](char c) { return c == '"' || c == '\''; };
    // Quotes are stripped from each end on their own, without pairing them: "'x becomes x. Spaces
    // within the quotes stay, since trimming happens before.
    while (!value.empty() && quote(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && quote(value.back()))
        value.remove_suffix(1);
    return value;
}

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only and does not depend on the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Nothing when a block is opened and never closed.
std::optional<FrontMatter> front_matter(std::string_view text, Provider provider)
{
    FrontMatter found;
    auto [first, after_first] = line_at(text, 0);
    if (first.ends_with('\r'))
        first.remove_suffix(1);
    // The opening line may lose one carriage return but nothing else, so "---" followed by a space
    // opens no block and the whole text is body. The closing line below also tolerates trailing
    // spaces and tabs.
    if (first != "---")
        return found;
    size_t position = after_first;
    while (position < text.size()) {
        auto [line, next] = line_at(text, position);
        position = next;
        if (trim_right(line) == "---") {
            // `position` has already moved past the closing line: in "---\nname: x\n---\nHi" the
            // three lines take 4, 8 and 4 bytes, so the body starts at 16.
            found.body_start = position;
            return found;
        }
        // Keys count only at the very start of a line, so indented ones are ignored. A later
        // non-empty name replaces an earlier one, while an empty value changes nothing.
        if (line.starts_with("name:")) {
            std::string_view value = unquoted(line.substr(5));
            if (!value.empty())
                found.name = ampora::utf8::lossy(value);
        } else if (provider == Provider::Claude && line.starts_with("user-invocable:")) {
            // Only "false" has an effect, and a later line cannot turn it back on.
            if (equals_ignoring_case(ampora::text::trim(line.substr(15)), "false"))
                found.user_invocable = false;
        }
    }
    return std::nullopt;
}

bool control_character(char32_t code_point) { return code_point <= 0x1F || (code_point >= 0x7F && code_point <= 0x9F); }

bool acceptable_name(std::string_view name)
{
    if (name.size() > name_limit || ampora::text::trim(name).empty())
        return false;
    if (name.find_first_of("/$") != std::string_view::npos)
        return false;
    size_t position = 0;
    while (position < name.size()) {
        // `next` decodes one code point and moves `position` past it, which the loop needs to end.
        // A name that cannot be decoded is refused like one with a control character.
        auto code_point = ampora::utf8::next(name, position);
        if (!code_point || control_character(*code_point))
            return false;
    }
    return true;
}

bool blank(std::string_view text) { return ampora::text::trim(text).empty(); }

}

std::optional<std::pair<files::Dir, std::filesystem::path>> Root::directory(const std::filesystem::path& folder) const
{
    auto real = ampora::fs::real_path(folder);
    if (!real)
        return std::nullopt;
    // The boundary is resolved too, since a resolved folder would not match a boundary that still
    // contains a link. Without `within`, links may lead anywhere.
    if (within) {
        auto boundary = ampora::fs::real_path(*within);
        if (!boundary || !ampora::fs::starts_with_folder(*real, *boundary))
            return std::nullopt;
    }
    // Opens the resolved path, the one that was compared with the boundary, and not `folder` as
    // given.
    auto opened = files::Dir::root(*real, files::Create::No);
    if (!opened || !*opened)
        return std::nullopt;
    return std::pair { std::move(**opened), std::move(*real) };
}

std::optional<Skill> Root::skill(std::string_view folder_name, WithText with_text) const
{
    if (!files::safe_name(folder_name) || folder_name.starts_with('.'))
        return std::nullopt;
    std::filesystem::path folder;
    // A single-skill root answers to one name only, and that name stands for the root folder
    // itself, not for a folder below it.
    if (single_skill) {
        if (folder_name != *single_skill)
            return std::nullopt;
        folder = path;
    } else {
        folder = path / std::string(folder_name);
    }
    auto opened = directory(folder);
    if (!opened)
        return std::nullopt;
    auto& [skill_folder, real] = *opened;
    auto file = skill_folder.file("SKILL.md");
    // A hard link has no target to resolve, so the check in `directory` cannot notice a second
    // name elsewhere; a file with more than one link is refused here. Empty files are refused too,
    // and a size of exactly 131072 bytes still passes.
    if (!file || file->status().links != 1 || file->status().size == 0 || file->status().size > skill_file_limit)
        return std::nullopt;
    // The limit is given again because the file can grow after its status was taken.
    auto bytes = file->whole("SKILL.md", skill_file_limit);
    if (!bytes)
        return std::nullopt;
    std::string_view content = *bytes;
    // The mark has to go before front_matter runs, or the first line would not equal "---" and the
    // block would be taken for body.
    if (content.starts_with(byte_order_mark))
        content.remove_prefix(byte_order_mark.size());

    auto matter = front_matter(content, provider);
    if (!matter || !matter->user_invocable)
        return std::nullopt;
    std::string name = matter->name ? *matter->name : std::string(folder_name);
    // The prefix comes before the check, so the limit applies to the complete name: "tools" and
    // "review" give "tools:review".
    if (name_space)
        name = *name_space + ":" + name;
    if (!acceptable_name(name))
        return std::nullopt;

    Skill found;
    // The body is checked only when text is wanted, so a skill with a blank body is returned
    // without text but gives nothing when its text is requested.
    if (with_text == WithText::Yes) {
        std::string_view body = content.substr(matter->body_start);
        const std::string& shown_path = real.native();
        if (!ampora::utf8::valid(body) || blank(body) || !ampora::utf8::valid(shown_path))
            return std::nullopt;
        // Writing the path as JSON quotes it and escapes line breaks, so an odd folder name stays
        // on its line.
        found.text = "Skill directory: " + ampora::json::write(ampora::json::Value(shown_path))
            + "\nResolve this skill\u2019s relative resources from that directory. Use the current tool and approval "
              "settings when reading resources or running helpers.\n\n"
            + std::string(body);
    }
    found.source = label + "/" + std::string(folder_name);
    if (found.source.size() > source_limit)
        return std::nullopt;
    // Source and id use the folder name, so editing the name in the front matter does not change
    // them.
    found.id = id + "/" + std::string(folder_name);
    found.name = std::move(name);
    return found;
}

}
