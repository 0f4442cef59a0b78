// One installed plugin's manifest and skill folders, turned into skill roots.
#include "agent/project/local_skills/plugins.h"

#include "platform/crypto/sha256.h"
#include "platform/fs/real_path.h"
#include "platform/json/json.h"
#include "platform/text/base64.h"
#include "platform/text/split.h"
#include "platform/text/utf8.h"

#include <set>
#include <sys/stat.h>

namespace quillon_lib::library::local_skills::plugins {

namespace {

namespace fs = std::filesystem;
using ampora::json::Value;

constexpr std::string_view portable_manifest_schema = "https://agent-plugins.org/schemas/1.0.0/plugin.schema.json";
// Counts array elements, usable or not: when the first 64 are all unusable, a good 65th is still
// ignored.
constexpr size_t skills_entries_looked_at = 64;
constexpr size_t skills_entry_limit = 256;

// Missing and Unusable are kept apart because register_plugin goes on without a provider manifest
// that is absent, but gives up on the plugin when that file is broken.
enum class Manifest { Unusable, Missing, Read };

// A manifest file: unusable when it cannot be read or is not JSON, missing when absent.
std::pair<Manifest, Value> manifest_at(const fs::path& path)
{
    Bytes file = bytes(path);
    if (file.outcome == Bytes::Outcome::Absent)
        return { Manifest::Missing, {} };
    if (file.outcome == Bytes::Outcome::Failed)
        return { Manifest::Unusable, {} };
    auto value = ampora::json::read(file.bytes);
    if (!value)
        return { Manifest::Unusable, {} };
    return { Manifest::Read, std::move(*value) };
}

// Null stands both for a value that is not an object and for an absent key, so the result can go
// straight into is_text. The pointer leads into `object` and is valid only while that value lives
// unchanged.
const Value* member(const Value& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool is_text(const Value* value, std::string_view expected)
{
    return value && value->is_string() && value->get_ref<const std::string&>() == expected;
}

// "." or "./" followed by plain components: never "..", never from the root.
bool relative_skills_entry(std::string_view entry)
{
    if (entry.size() > skills_entry_limit || !(entry == "." || entry.starts_with("./")))
        return false;
    // Any ".." is refused, even one that would stay inside: "./a/../b" fails and "./a/b" passes.
    // Links are not followed here; register_plugin compares the resolved path with the plugin's
    // folder afterwards.
    for (std::string_view component : ampora::text::split(entry, '/')) {
        if (component == "..")
            return false;
    }
    return true;
}

bool entry_exists(const fs::path& path)
{
    struct stat status { };
    // lstat looks at the entry itself, so a link counts as existing even when its target is gone.
    return ::lstat(path.c_str(), &status) == 0;
}

bool regular_file(const fs::path& path)
{
    struct stat status { };
    // A link to a regular file does not count, because lstat reports the link and not its target.
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The plugin's name for its skills, or nothing when its manifest rules it out.
std::optional<std::string> skill_namespace(const Plugin& plugin, const std::optional<Value>& manifest)
{
    const Value* name = manifest ? member(*manifest, "name") : nullptr;
    // For Claude the manifest and its name are optional, and the installed name stands in. A name
    // that is present but is not a string, or not a single path segment, rules the plugin out
    // instead of falling back.
    if (plugin.provider == Provider::Claude) {
        if (!name)
            return plugin.name;
        if (!name->is_string() || !path_segment(name->get_ref<const std::string&>()))
            return std::nullopt;
        return name->get<std::string>();
    }
    // A Codex plugin must state exactly its installed name, so one without any manifest ends here
    // too.
    if (!name || !is_text(name, plugin.name) || !path_segment(plugin.name))
        return std::nullopt;
    return plugin.name;
}

std::set<fs::path> skill_folders(const Plugin& plugin, const std::optional<Value>& manifest)
{
    // The set drops equal paths and fixes the order in which register_plugin visits them, whatever
    // order the manifest uses. Different spellings of one folder can both remain; they meet at the
    // id comparison once they are resolved.
    std::set<fs::path> folders;
    const Value* skills = manifest ? member(*manifest, "skills") : nullptr;
    // Claude searches the default folder in addition to the listed ones; Codex uses it only when
    // the manifest has no "skills" member, so an empty list there gives no folders. The "." in the
    // middle makes the path equal to the one from an entry "./skills", so the set keeps it once.
    if (plugin.provider == Provider::Claude || !skills)
        folders.insert(plugin.installed / "." / "skills");
    // An entry of the wrong type or form is skipped and does not affect its neighbours.
    auto add = [&](const Value& entry) {
        if (entry.is_string() && relative_skills_entry(entry.get_ref<const std::string&>()))
            folders.insert(plugin.installed / entry.get<std::string>());
    };
    if (skills && skills->is_string()) {
        add(*skills);
    } else if (skills && skills->is_array()) {
        for (size_t i = 0; i < skills->size() && i < skills_entries_looked_at; ++i)
            add((*skills)[i]);
    }
    // A Claude plugin can itself be one skill, with SKILL.md directly in its folder. That holds
    // only when the manifest does not mention skills and nothing is named "skills". The default
    // folder added above is then dropped later, because it cannot be resolved.
    if (plugin.provider == Provider::Claude && !skills && !entry_exists(plugin.installed / "skills")
        && regular_file(plugin.installed / "SKILL.md"))
        folders.insert(plugin.installed / ".");
    return folders;
}

}

void register_plugin(std::vector<Root>& roots, const Plugin& plugin)
{
    // Opened without creating it, so a plugin whose folder cannot be opened adds no roots. The
    // work below goes by path.
    auto folder = files::Dir::root(plugin.installed, files::Create::No);
    if (!folder || !*folder)
        return;
    // Candidates are compared after resolving, so the plugin's folder must be resolved as well;
    // otherwise a plugin installed behind a link would contain none of its own skill folders.
    auto installed = ampora::fs::real_path(plugin.installed);
    if (!installed)
        return;

    bool claude = plugin.provider == Provider::Claude;
    auto [outcome, value]
        = manifest_at(plugin.installed / (claude ? ".claude-plugin" : ".codex-plugin") / "plugin.json");
    if (outcome == Manifest::Unusable)
        return;
    std::optional<Value> manifest;
    if (outcome == Manifest::Read)
        manifest = std::move(value);
    if (!claude) {
        // A portable manifest binds the plugin's name; without Codex's own manifest it serves instead.
        auto [portable_outcome, portable] = manifest_at(plugin.installed / "plugin.json");
        // A plugin.json that is absent, broken or of another schema is passed over, unlike a
        // broken provider manifest, which ends the registration above.
        if (portable_outcome == Manifest::Read && is_text(member(portable, "$schema"), portable_manifest_schema)) {
            if (!is_text(member(portable, "name"), plugin.name))
                return;
            if (!manifest)
                manifest = std::move(portable);
        }
    }
    auto name_space = skill_namespace(plugin, manifest);
    if (!name_space)
        return;

    const std::string program = claude ? "Claude" : "Codex";
    for (const fs::path& candidate : skill_folders(plugin, manifest)) {
        auto real = ampora::fs::real_path(candidate);
        if (!real || !ampora::fs::starts_with_folder(*real, *installed))
            continue;
        Root root;
        // SKILL.md directly in the candidate makes the whole root one skill, called after its
        // folder. The plugin's name is used instead when the root is the plugin's own folder or
        // the folder name is not valid UTF-8.
        if (entry_exists(*real / "SKILL.md")) {
            std::string last = real->filename().native();
            root.single_skill = *real == *installed || !ampora::utf8::valid(last) ? plugin.name : last;
        }
        // The id is derived from the resolved path, so two spellings of a folder, or a link and
        // its target, give the same id and the later one is skipped.
        root.id = program + "-plugin-" + ampora::text::encode_base64_url(ampora::crypto::sha256(real->native()));
        if (std::ranges::any_of(roots, [&](const Root& existing) { return existing.id == root.id; }))
            continue;
        // Cuts off the installed path and the slash after it: "/p/x/skills" under "/p/x" leaves
        // "skills". The plugin's own folder leaves an empty text.
        std::string relative = real->native().size() > installed->native().size()
            ? real->native().substr(installed->native().size() + 1)
            : "";
        root.label = program + " plugin \u00B7 " + plugin.name + "@" + plugin.marketplace + " " + plugin.version
            + " \u00B7 " + relative;
        root.path = std::move(*real);
        root.name_space = *name_space;
        // Root::directory resolves this boundary again each time it opens a folder, so a link that
        // changes after registration is compared anew.
        root.within = plugin.installed;
        root.provider = plugin.provider;
        roots.push_back(std::move(root));
    }
}

}
