// Listing every skill of a set of roots, and reading one back for the agent.
#include "agent/project/local_skills/local_skills.h"

namespace quillon_lib::library::local_skills {

ampora::json::Value Skill::to_json() const
{
    ampora::json::Value object = ampora::json::Value::object();
    object["id"] = id;
    object["name"] = name;
    object["source"] = source;
    return object;
}

// Skills come in the order of the roots. A root that cannot be opened or listed is skipped, so it
// does not hide the others.
std::vector<Skill> discover(const std::vector<Root>& roots)
{
    std::vector<Skill> found;
    for (const Root& root : roots) {
        // Such a root names its one skill, so its folder is not listed.
        if (root.single_skill) {
            if (auto skill = root.skill(*root.single_skill, WithText::No))
                found.push_back(std::move(*skill));
            continue;
        }
        auto folder = root.directory(root.path);
        if (!folder)
            continue;
        auto entries = folder->first.names();
        if (!entries)
            continue;
        for (const auto& entry : *entries) {
            // Links are let through as well; root.skill decides whether there is a skill behind
            // one.
            if (entry.kind != files::EntryKind::Folder && entry.kind != files::EntryKind::Link)
                continue;
            if (auto skill = root.skill(entry.name, WithText::No))
                found.push_back(std::move(*skill));
        }
    }
    return found;
}

// Splits the id at its first slash: "a/b/c" means skill "b/c" in root "a". The first root with
// that id decides, and every failure gives the same text.
ampora::Result<std::string> read(const std::vector<Root>& roots, std::string_view id, std::string_view name)
{
    size_t slash = id.find('/');
    if (slash == std::string_view::npos)
        return ampora::fail(skill_unavailable_text);
    std::string_view root_id = id.substr(0, slash);
    for (const Root& root : roots) {
        if (root.id != root_id)
            continue;
        auto skill = root.skill(id.substr(slash + 1), WithText::Yes);
        // The name must match too, so a skill whose name has changed since it was listed is
        // refused.
        if (!skill || skill->name != name)
            return ampora::fail(skill_unavailable_text);
        return std::move(skill->text);
    }
    return ampora::fail(skill_unavailable_text);
}

}
