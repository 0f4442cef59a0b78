// Where each program looks for skills: the project's folders, the user's and the plugins'.
#include "agent/project/local_skills/local_skills.h"

#include "agent/project/local_skills/plugins.h"
#include "library/access.h"
#include "platform/paths/folders.h"

#include <cstdlib>

namespace quillon_lib::library::local_skills {

namespace fs = std::filesystem;

std::vector<Root> roots(
    Provider provider, const fs::path& project, const fs::path& home, const std::optional<fs::path>& config_override)
{
    // The override replaces only the program's own configuration folder; the user's .agents folder
    // below stays under `home`.
    fs::path config = config_override ? *config_override : home / (provider == Provider::Codex ? ".codex" : ".claude");
    // Project roots pass the project as `within`, so a link leading out of it is refused when a
    // skill is opened. User roots pass nothing and may link elsewhere.
    auto root = [provider](std::string id, std::string label, fs::path path, std::optional<fs::path> within) {
        Root made;
        made.id = std::move(id);
        made.label = std::move(label);
        made.path = std::move(path);
        made.within = std::move(within);
        made.provider = provider;
        return made;
    };
    std::vector<Root> found;
    if (provider == Provider::Claude) {
        found.push_back(
            root("project-claude", "Project \u00B7 .claude/skills", project / ".claude" / "skills", project));
        found.push_back(root("user-claude", "User \u00B7 Claude skills", config / "skills", std::nullopt));
    } else {
        found.push_back(
            root("project-agents", "Project \u00B7 .agents/skills", project / ".agents" / "skills", project));
        found.push_back(root("project-codex", "Project \u00B7 .codex/skills", project / ".codex" / "skills", project));
        found.push_back(root("user-agents", "User \u00B7 .agents/skills", home / ".agents" / "skills", std::nullopt));
        found.push_back(root("user-codex", "User \u00B7 Codex skills", config / "skills", std::nullopt));
    }
    // Runs last and on the same list, so plugin roots can be compared with those already found. It
    // receives `config`, so an override applies to the plugin search as well.
    plugins::extend(found, provider, project, config);
    return found;
}

ampora::Result<std::vector<Root>> configured_roots(
    ampora::shell::Application& app, std::string_view project_id, Provider provider)
{
    // Checked first, so without a user folder the library is not asked for the project.
    auto home = ampora::paths::home_folder();
    if (!home)
        return ampora::fail("The user folder is unavailable.");
    auto project
        = TRY(access(app, std::nullopt, [&](store::Library& library) { return library.project_path(project_id); }));
    // Only an absolute override counts: a relative one would depend on whichever folder a program starts in.
    std::optional<fs::path> config_override;
    const char* variable = provider == Provider::Codex ? "CODEX_HOME" : "CLAUDE_CONFIG_DIR";
    // An unset, empty or relative value leaves the override empty, and `roots` then falls back to
    // the home folder: "/data/x" counts, "x" and "" do not. The first character of an empty value
    // is its terminator, so reading it is valid.
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        config_override = fs::path(value);
    return roots(provider, project, *home, config_override);
}

}
