// Exact-command digests, outside folders and offered grants.
#include "agent/permissions/access/grants.h"

#include "agent/permissions/policy/place.h"
#include "agent/permissions/tool_input.h"
#include "platform/text/text_fold.h"
#include "platform/text/utf8.h"

#include <array>
#include <sodium.h>

namespace pellam_agent::access {

namespace fs = std::filesystem;
namespace json = ampora::json;

namespace {

// The root is its own parent_path(), so without this check "/" would be named as the folder that
// contains it.
std::optional<fs::path> containing_folder(const fs::path& path)
{
    if (path == path.root_path())
        return std::nullopt;
    return path.parent_path();
}

// Finds the one folder that holds all changed files. For /o/a and /o/b it is /o; for /o/a and /q/b
// there is none.
std::optional<std::string> patch_folder(const json::Value& input, const fs::path& project)
{
    if (!input.is_object())
        return std::nullopt;
    auto changes = input.find("changes");
    // Refusing an empty list also makes sure that the folder is set when the loop is done.
    if (changes == input.end() || !changes->is_array() || changes->empty())
        return std::nullopt;
    std::optional<fs::path> folder;
    for (const auto& change : *changes) {
        auto path = member_copy(change, "path");
        if (!path)
            return std::nullopt;
        auto here = containing_folder(settled(*path, project));
        if (!here || (folder && *folder != *here))
            return std::nullopt;
        folder = here;
    }
    return ampora::utf8::lossy(folder->native());
}

}

bool shell_tool(std::string_view tool) { return tool == "Bash" || tool == "Shell"; }

bool write_tool(std::string_view tool)
{
    // A tool that is not listed counts as reading: grants offered for it carry no writes, and a
    // reading grant may cover it.
    static constexpr std::array<std::string_view, 5> writes { "Edit", "Write", "MultiEdit", "ApplyPatch",
        "NotebookEdit" };
    return std::ranges::find(writes, tool) != writes.end();
}

fs::path settled(std::string_view text, const fs::path& project)
{
    return policy::lexically_settled(project / fs::path(text));
}

std::optional<ExactCommandGrant> exact_command(
    const std::string& tool, const json::Value& input, const fs::path& project)
{
    auto command = member_copy(input, "command");
    // The project path goes into JSON text, so it must be valid UTF-8.
    if (!shell_tool(tool) || !command || ampora::text::trim_white_space(*command).empty()
        || !ampora::utf8::valid(project.native()))
        return std::nullopt;
    // The input goes in whole, so a changed description or sandbox option gives another digest,
    // not only a changed command.
    json::Value request = json::Value::array({ project.native(), tool, input });
    // Sorted keys give the same bytes for the same members in whatever order they arrived.
    std::string bytes = json::write_sorted(request);
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest {};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Two hexadecimal digits for each of the 32 bytes and a closing zero make 65 characters; the
    // grant keeps the first 64.
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex {};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return ExactCommandGrant { std::string(hex.data(), crypto_hash_sha256_BYTES * 2) };
}

std::optional<std::string> outside_folder(const std::string& tool, const json::Value& input,
    const std::optional<std::string>& target, const fs::path& project)
{
    if (tool == "ApplyPatch")
        return patch_folder(input, project);
    const char* key = nullptr;
    bool file = true;
    if (tool == "LS" || tool == "Glob" || tool == "Grep") {
        key = "path";
        // For these tools the path is the folder itself; for the file tools below it is the file's
        // containing folder.
        file = false;
    } else if (tool == "Read" || tool == "Edit" || tool == "Write" || tool == "MultiEdit") {
        key = "file_path";
    } else if (tool == "NotebookEdit") {
        key = "notebook_path";
    } else {
        return std::nullopt;
    }
    // The request must name a path of its own, even when the target then takes its place.
    auto given = member_copy(input, key);
    if (!given)
        return std::nullopt;
    auto path = settled(target ? *target : *given, project);
    if (!file)
        return ampora::utf8::lossy(path.native());
    auto folder = containing_folder(path);
    if (!folder)
        return std::nullopt;
    return ampora::utf8::lossy(folder->native());
}

// Shell requests are offered an exact-command grant and not a CommandGrant, so approving one
// command does not cover it with other options.
std::optional<ChatGrant> grant_for(const std::string& tool, const json::Value& input, const std::string& kind,
    const std::optional<std::string>& target, const fs::path& project)
{
    if (kind == "web")
        return WebGrant {};
    if (kind == "edit")
        return EditGrant {};
    if (kind == "command") {
        if (auto exact = exact_command(tool, input, project))
            return *exact;
        return std::nullopt;
    }
    if (kind == "outside") {
        // An outside shell command is remembered by its digest, since outside_folder() knows no
        // folder for shell tools.
        if (shell_tool(tool) && member_copy(input, "command")) {
            if (auto exact = exact_command(tool, input, project))
                return *exact;
            return std::nullopt;
        }
        // The tool that was approved decides the writes flag: approving a Read of /etc/hosts
        // offers /etc for reading only.
        if (auto folder = outside_folder(tool, input, target, project))
            return OutsideGrant { *folder, write_tool(tool) };
    }
    // Other kinds, such as "other" and "pellam-data", offer nothing to remember.
    return std::nullopt;
}

}
