// Path placement: plain paths, links followed part by part, the hidden folder found in any case.
#include "agent/permissions/policy/place.h"

#include "platform/fs/real_path.h"
#include "platform/text/text_fold.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <sys/stat.h>

namespace pellam_agent::policy {

namespace fs = std::filesystem;

namespace {

std::vector<std::string_view> split_on_slash(std::string_view text)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        auto slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos)
            return parts;
        start = slash + 1;
    }
}

bool all_plain(const std::vector<std::string_view>& parts)
{
    return std::ranges::all_of(parts, [](std::string_view part) { return plain_name(part); });
}

// The project folder as text, when it is a usable absolute folder of plain names.
std::optional<std::string> plain_project(const fs::path& project)
{
    const std::string& text = project.native();
    if (text.empty() || text.front() != '/' || !ampora::utf8::valid(text))
        return std::nullopt;
    if (!all_plain(split_on_slash(std::string_view(text).substr(1))))
        return std::nullopt;
    return text;
}

// Joins the parts onto the start; from the first link met before a missing entry on, the rest is
// resolved as the agent would reach it. None when an entry cannot be looked at or a link cannot
// be resolved.
std::optional<fs::path> resolve(fs::path current, const std::vector<std::string>& parts, const fs::path& project)
{
    for (size_t i = 0; i < parts.size(); ++i) {
        current /= parts[i];
        struct stat entry { };
        if (::lstat(current.c_str(), &entry) != 0) {
            if (errno != ENOENT)
                return std::nullopt;
            for (++i; i < parts.size(); ++i)
                current /= parts[i];
            return current;
        }
        if (S_ISLNK(entry.st_mode)) {
            for (++i; i < parts.size(); ++i)
                current /= parts[i];
            return through_existing(current, project);
        }
    }
    return current;
}

// An absolute path elsewhere on the disk whose parts are all plain names.
std::optional<std::vector<std::string>> plain_absolute_parts(std::string_view text)
{
    if (text.size() < 2 || text.front() != '/' || text.find("//") != std::string_view::npos)
        return std::nullopt;
    auto parts = split_on_slash(text.substr(1));
    if (!all_plain(parts))
        return std::nullopt;
    return std::vector<std::string>(parts.begin(), parts.end());
}

Place placed(const fs::path& resolved, const fs::path& project)
{
    if (through_data_folder(resolved))
        return DataFolder {};
    if (starts_with_folder(resolved, project))
        return Inside {};
    return Outside { ampora::utf8::lossy(resolved.native()) };
}

}

bool invisible(char32_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x34F || c == 0x61C
        || (c >= 0x115F && c <= 0x1160) || (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F)
        || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164
        || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFB)
        || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

bool plain_name(std::string_view part)
{
    if (part.empty() || part == "." || part == "..")
        return false;
    if (ampora::text::trim_white_space(part).size() != part.size())
        return false;
    size_t position = 0;
    while (position < part.size()) {
        auto c = ampora::utf8::next(part, position);
        // A name that is not valid text cannot be shown to the person as it is.
        if (!c || *c == U'$' || *c == U'\\' || invisible(*c))
            return false;
    }
    return true;
}

std::optional<std::vector<std::string>> plain_parts(std::string_view text, const fs::path& project)
{
    if (text.empty() || text.front() == '~' || text.find("//") != std::string_view::npos)
        return std::nullopt;
    auto folder = plain_project(project);
    if (!folder)
        return std::nullopt;
    if (text == *folder)
        return std::vector<std::string> {};
    std::string_view rest = text;
    if (rest.front() == '/') {
        if (!rest.starts_with(*folder) || rest.size() <= folder->size() || rest[folder->size()] != '/')
            return std::nullopt;
        rest.remove_prefix(folder->size() + 1);
    }
    auto parts = split_on_slash(rest);
    if (!all_plain(parts))
        return std::nullopt;
    return std::vector<std::string>(parts.begin(), parts.end());
}

std::string below_project(std::string_view text, const fs::path& project)
{
    const std::string& folder = project.native();
    if (!ampora::utf8::valid(folder))
        return std::string(text);
    if (text == folder)
        return {};
    if (text.size() > folder.size() && text.starts_with(folder) && text[folder.size()] == '/')
        return std::string(text.substr(folder.size() + 1));
    return std::string(text);
}

namespace {

// `name` is in lower case; a folder on a case-insensitive disk answers to any case of it.
bool same_name_any_case(std::string_view part, std::string_view name)
{
    return part.size() == name.size() && std::ranges::equal(part, name, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
}

}

bool data_folder_name(std::string_view part) { return same_name_any_case(part, ".pellam"); }

bool git_folder_name(std::string_view part) { return same_name_any_case(part, ".git"); }

bool through_data_folder(const fs::path& path)
{
    return std::any_of(path.begin(), path.end(), [](const fs::path& part) { return data_folder_name(part.native()); });
}

Place place(std::string_view path, const fs::path& project)
{
    auto parts = plain_parts(path, project);
    if (!parts) {
        // An absolute path elsewhere is still followed, so the person is told where it leads.
        if (plain_project(project) && (parts = plain_absolute_parts(path))) {
            if (std::ranges::any_of(*parts, data_folder_name))
                return DataFolder {};
            auto resolved = resolve("/", *parts, project);
            return resolved ? placed(*resolved, project) : Place(Unclear {});
        }
        if (ampora::text::lower_case(below_project(path, project)).find("pellam") != std::string::npos)
            return DataFolder {};
        return Unclear {};
    }
    if (std::ranges::any_of(*parts, data_folder_name))
        return DataFolder {};
    auto resolved = resolve(project, *parts, project);
    if (!resolved)
        return Unclear {};
    return placed(*resolved, project);
}

std::expected<fs::path, int> agent_real_path(const fs::path& path, const fs::path& working_folder)
{
    if (!path.is_absolute())
        return std::unexpected(EINVAL);
    std::deque<std::string> pending;
    for (const auto& part : path.relative_path())
        pending.push_back(part.native());
    fs::path current = "/";
    int links = 0;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            current = current.parent_path();
            continue;
        }
        if (current == "/proc" && (part == "self" || part == "thread-self")) {
            // The agent's own process folder: its working folder and root are known, nothing else.
            std::string next = pending.empty() ? std::string() : pending.front();
            if (next != "cwd" && next != "root")
                return std::unexpected(EXDEV);
            pending.pop_front();
            if (next == "root") {
                current = "/";
                continue;
            }
            auto working = ampora::fs::real_path(working_folder);
            if (!working)
                return std::unexpected(working.error());
            current = *working;
            continue;
        }
        fs::path next = current / part;
        struct stat entry { };
        if (::lstat(next.c_str(), &entry) != 0)
            return std::unexpected(errno);
        if (S_ISLNK(entry.st_mode)) {
            if (++links > 40)
                return std::unexpected(ELOOP);
            std::error_code error;
            fs::path target = fs::read_symlink(next, error);
            if (error)
                return std::unexpected(error.value());
            std::vector<std::string> target_parts;
            for (const auto& piece : target.relative_path())
                target_parts.push_back(piece.native());
            pending.insert(pending.begin(), target_parts.begin(), target_parts.end());
            if (target.is_absolute())
                current = "/";
            continue;
        }
        if (!pending.empty() && !S_ISDIR(entry.st_mode))
            return std::unexpected(ENOTDIR);
        current = std::move(next);
    }
    return current;
}

std::optional<fs::path> through_existing(const fs::path& path, const fs::path& working_folder)
{
    fs::path current = path;
    std::vector<fs::path> removed;
    while (true) {
        auto found = agent_real_path(current, working_folder);
        if (found) {
            for (auto part = removed.rbegin(); part != removed.rend(); ++part)
                *found /= *part;
            return *found;
        }
        if (found.error() != ENOENT)
            return std::nullopt;
        struct stat entry { };
        if (::lstat(current.c_str(), &entry) == 0)
            return std::nullopt;
        auto name = current.filename();
        if (name.empty() || name == "." || name == ".." || !current.has_parent_path()
            || current.parent_path() == current)
            return std::nullopt;
        removed.push_back(name);
        current = current.parent_path();
    }
}

fs::path lexically_settled(const fs::path& path)
{
    fs::path out = "/";
    for (const auto& part : path) {
        if (part == "." || part.native().empty() || part == "/" || part.has_root_directory())
            continue;
        if (part == "..") {
            if (out != "/")
                out = out.parent_path();
            continue;
        }
        out /= part;
    }
    return out;
}

}
