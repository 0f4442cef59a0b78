// The decision table of the permission policy, with its read mapping, search and edit rules.
#include "agent/permissions/policy/decide.h"

#include "agent/permissions/policy/git_hooks_folder.h"
#include "agent/permissions/policy/guarded.h"
#include "agent/permissions/policy/other_names.h"
#include "agent/permissions/policy/patterns.h"
#include "agent/permissions/policy/place.h"
#include "agent/permissions/tool_input.h"
#include "platform/text/text_fold.h"
#include "platform/text/utf8.h"

#include <array>
#include <cstdlib>
#include <sys/stat.h>

namespace pellam_agent::policy {

namespace fs = std::filesystem;
namespace json = ampora::json;

namespace {

// Prefix shared by the program's own tools. decide() tests it only after the own tools that need
// the person have been picked out by full name, so a new own tool that changes something must be
// listed above that test; otherwise the prefix alone allows it.
constexpr std::string_view own_tools = "mcp__pellam__";

Decision ask(std::string kind, std::optional<std::string> target = std::nullopt)
{
    return Ask { std::move(kind), std::move(target) };
}

// Turns a place into a verdict for anything that only reads. Each place other than Inside ends in
// an ask, never a refusal; an Outside place carries its path so the person sees it, while an
// unclear one asks without a target.
Decision read_mapping(const Place& where)
{
    if (std::holds_alternative<Inside>(where))
        return Allow {};
    if (std::holds_alternative<DataFolder>(where))
        return ask("pellam-data");
    if (auto outside = std::get_if<Outside>(&where))
        return ask("outside", outside->path);
    return ask("outside");
}

// The glob a search runs with before the exclusion is added: blank is none, trailing white space
// goes. The place is judged on exactly that text.
std::optional<std::string> search_glob(const json::Value& input)
{
    auto glob = member_copy(input, "glob");
    if (!glob)
        return std::nullopt;
    auto kept = ampora::text::trim_white_space(*glob);
    if (kept.empty())
        return std::nullopt;
    // The length runs from the start of the original text to the end of the trimmed view, so
    // leading white space stays: " *.ts  " becomes " *.ts".
    return std::string(glob->data(), kept.data() + kept.size() - glob->data());
}

// Judges folder and glob together through search_place(), and only a search placed Inside gets its
// input rewritten. The request is copied and just its "glob" member changes, so the other members
// reach the tool as given.
Decision search(const json::Value& input, const fs::path& project)
{
    auto glob = search_glob(input);
    auto where = search_place(member_copy(input, "path"), glob, project);
    if (!std::holds_alternative<Inside>(where))
        return read_mapping(where);
    // The rewrite below sets a member by name, which needs an object.
    if (!input.is_object())
        return ask("other");
    json::Value narrowed = input;
    // A glob of another type, such as a list, was not judged as text above. Overwriting it would
    // silently change what was asked, so the person decides.
    if (auto given = narrowed.find("glob"); given != narrowed.end() && !given->is_string() && !given->is_null())
        return ask("other");
    // The exclusion follows the given glob after a space: "*.ts" becomes "*.ts" plus the
    // exclusion, and a search without a glob runs with the exclusion alone.
    if (glob)
        narrowed["glob"] = *glob + " " + std::string(data_exclusion_glob);
    else
        narrowed["glob"] = data_exclusion_glob;
    return AllowWithInput { std::move(narrowed) };
}

// The path an edit would reach, joined as a shell would read it; none when it cannot be told.
std::optional<fs::path> joined_edit_path(const std::string& text, const fs::path& project)
{
    if (text.empty() || text.find('\0') != std::string::npos)
        return std::nullopt;
    // Only the person's own home can be worked out here. "~other/a" gives none, which edit() turns
    // into a refusal, and so does a missing or empty HOME.
    if (text.front() == '~') {
        if (text != "~" && !text.starts_with("~/"))
            return std::nullopt;
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return std::nullopt;
        // Skips the "~/" of "~/a" and leaves "a". A bare "~" has one character, so the minimum
        // keeps substr() within range and yields the home folder with a closing slash.
        return fs::path(std::string(home) + "/" + text.substr(std::min<size_t>(2, text.size())));
    }
    if (text.front() == '/')
        return fs::path(text);
    return fs::path(project.native() + "/" + text);
}

// An edit inside the project that still reaches past it: a file with names elsewhere, or what Git
// or an agent program reads as its settings and hooks (guarded.h). The ask names the place
// reached; a file whose other names are all plain files of the project is an edit.
std::optional<Decision> reaches_past_project(const std::vector<fs::path>& candidates, const fs::path& project)
{
    // All candidates pass the guarded check before any link count is read, since other_names() may
    // walk many folders.
    for (const auto& candidate : candidates) {
        if (guarded(candidate, project, git_hooks_folder))
            return ask("outside", ampora::utf8::lossy(candidate.native()));
    }
    for (const auto& candidate : candidates) {
        struct stat entry { };
        // A regular file with one link has no other name, so the walk is skipped. A file that does
        // not exist yet fails lstat() and is passed over as well.
        if (::lstat(candidate.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode) || entry.st_nlink < 2)
            continue;
        auto names = other_names(candidate, project);
        // Writing through one hard link changes the content under every name. A name in the data
        // folder refuses the edit; a name outside the project or in a guarded place makes it an
        // outside ask.
        for (const auto& name : names.found) {
            if (through_data_folder(name))
                return Refuse { std::string(data_message) };
            if (!starts_with_folder(name, project) || guarded(name, project, git_hooks_folder))
                return ask("outside", ampora::utf8::lossy(name.native()));
        }
        // Some name was not found, so it may lie anywhere; the candidate itself is then the only
        // path that can be shown.
        if (!names.complete)
            return ask("outside", ampora::utf8::lossy(candidate.native()));
    }
    return std::nullopt;
}

// Collects every path the given text could lead to, refuses if one is unclear or in the data
// folder, and only then sorts the edit by place. No edit is allowed outright: the mildest answer
// is an ask of kind "edit".
Decision edit(const json::Value& input, const char* key, const fs::path& project)
{
    auto value = member_copy(input, key);
    if (!value)
        return ask("edit");
    std::vector<fs::path> candidates;
    std::string trimmed(ampora::text::trim_white_space(*value));
    // The text counts both as given and trimmed, since either could be the file written. White
    // space alone trims to empty text, which has no path and is refused.
    for (const auto& text : { *value, trimmed }) {
        auto joined = joined_edit_path(text, project);
        if (!joined)
            return Refuse { std::string(unclear_message) };
        // With a link in the path, ".." can mean two places: "link/../a" is "a" beside the link
        // when settled as text, but a file beside the link's target when the link is followed
        // first. Both forms are kept, without duplicates.
        for (const auto& form : { lexically_settled(*joined), *joined }) {
            auto resolved = through_existing(form, project);
            if (!resolved)
                return Refuse { std::string(unclear_message) };
            if (std::ranges::find(candidates, *resolved) == candidates.end())
                candidates.push_back(*resolved);
        }
    }
    // Runs over the full list before any ask can be returned, so one candidate in the data folder
    // refuses the edit whatever the others are.
    for (const auto& candidate : candidates) {
        if (through_data_folder(candidate))
            return Refuse { std::string(data_message) };
    }
    // A path in the home folder is placed where it leads, so the person sees that place.
    bool in_home = *value == "~" || value->starts_with("~/");
    // The joined path can be dereferenced because the loop above already returned for a text that
    // has none.
    auto where = in_home ? place(joined_edit_path(*value, project)->native(), project) : place(*value, project);
    if (std::holds_alternative<Inside>(where)) {
        if (auto past = reaches_past_project(candidates, project))
            return *past;
        return ask("edit");
    }
    // No candidate lies in the data folder here, yet the place was judged to be it. The ask names
    // the first candidate outside the project, or else the first one; the list holds at least one
    // by now.
    if (std::holds_alternative<DataFolder>(where)) {
        auto named = std::ranges::find_if(
            candidates, [&](const fs::path& candidate) { return !starts_with_folder(candidate, project); });
        return ask("outside", (named == candidates.end() ? candidates.front() : *named).native());
    }
    return read_mapping(where);
}

}

// The first matching rule wins, so exact names of own tools come before their shared prefix. Tool
// names are compared exactly, and an unknown one falls through to the "other" ask rather than
// being allowed.
Decision decide(const std::string& tool, const json::Value& input, const fs::path& project)
{
    static constexpr std::array<std::string_view, 5> own_edits { "mcp__pellam__update_project",
        "mcp__pellam__create_deliverable", "mcp__pellam__request_energy_snapshot",
        "mcp__pellam__archive_energy_snapshot", "mcp__pellam__restore_energy_snapshot" };
    if (std::ranges::find(own_edits, tool) != own_edits.end())
        return ask("edit");
    if (tool == "mcp__pellam__create_project" || tool == "mcp__pellam__import_sources")
        return ask("outside");
    if (tool.starts_with(own_tools))
        return Allow {};
    if (tool == "LS") {
        auto path = member_copy(input, "path");
        // A listing without a path counts as one of the project, while a "Read" without a file
        // path below is unclear and asks.
        return read_mapping(path ? place(*path, project) : Place(Inside {}));
    }
    if (tool == "Read") {
        auto path = member_copy(input, "file_path");
        return read_mapping(path ? place(*path, project) : Place(Unclear {}));
    }
    // The pattern is judged as it stands and the input is not rewritten, unlike for "Grep".
    if (tool == "Glob")
        return read_mapping(search_place(member_copy(input, "path"), member_copy(input, "pattern"), project));
    if (tool == "Grep")
        return search(input, project);
    if (tool == "Edit" || tool == "MultiEdit" || tool == "Write")
        return edit(input, "file_path", project);
    if (tool == "NotebookEdit")
        return edit(input, "notebook_path", project);
    if (tool == "Bash" || tool == "BashOutput" || tool == "KillShell")
        return ask("command");
    if (tool == "WebFetch" || tool == "WebSearch")
        return ask("web");
    return ask("other");
}

}
