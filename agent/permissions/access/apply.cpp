// Access modes first, then every grant in list order; a question nothing settles stays open.
#include "agent/permissions/access/apply.h"

#include "agent/permissions/access/grants.h"
#include "agent/permissions/tool_input.h"

namespace pellam_agent::access {

namespace fs = std::filesystem;
namespace json = ampora::json;

namespace {

// Tells whether one grant answers this question. The kind of the question must fit the grant
// before anything in the request can match.
bool covers(const ChatGrant& grant, const policy::Ask& ask, const std::string& tool, const json::Value& input,
    const fs::path& project)
{
    // A shell command may be asked about as "command" or as "outside"; a command grant answers
    // both.
    bool command_kind = ask.kind == "command" || ask.kind == "outside";
    return std::visit(
        [&](const auto& g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, ExactCommandGrant>) {
                if (!command_kind)
                    return false;
                // The digest is worked out anew from this request, so another option or project
                // folder no longer matches.
                auto exact = exact_command(tool, input, project);
                return exact && exact->digest == g.digest;
            } else if constexpr (std::is_same_v<G, CommandGrant>) {
                auto* command = member_text(input, "command");
                return command_kind && shell_tool(tool) && command && *command == g.command;
            } else if constexpr (std::is_same_v<G, EditGrant>) {
                return ask.kind == "edit";
            } else if constexpr (std::is_same_v<G, WebGrant>) {
                return ask.kind == "web";
            } else {
                // Shell commands are granted by their command, not by a folder.
                if (ask.kind != "outside" || (shell_tool(tool) && member_text(input, "command")))
                    return false;
                // A grant with writes also covers reading tools; one without them covers only
                // those.
                if (!g.writes && write_tool(tool))
                    return false;
                auto folder = outside_folder(tool, input, ask.target, project);
                return folder && *folder == g.folder;
            }
        },
        grant);
}

}

Applied apply(const policy::Decision& decision, run::AccessMode access, const std::vector<ChatGrant>& grants,
    const std::string& tool, const json::Value& input, const fs::path& project)
{
    const auto* ask = std::get_if<policy::Ask>(&decision);
    if (!ask)
        return { decision, std::nullopt };
    // Returning here, before the grants are looked at, is what keeps them from settling a Bash
    // question in this mode. Other tools go on to the grants below.
    if (access == run::AccessMode::Bash && tool == "Bash") {
        auto* unsandboxed = member(input, "dangerouslyDisableSandbox");
        // Only a JSON true is refused; an absent member, false or the string "true" leaves the
        // question open.
        if (unsandboxed && unsandboxed->is_boolean() && unsandboxed->get<bool>())
            return { policy::Refuse { std::string(sandbox_refusal) }, std::nullopt };
        return { decision, std::nullopt };
    }
    if (access == run::AccessMode::Auto && ask->kind == "edit")
        return { policy::Allow {}, "auto-edit" };
    // Every kind of question is allowed, but a refusal by the policy has already been returned
    // above.
    if (access == run::AccessMode::Full)
        return { policy::Allow {}, "full-access" };
    for (const auto& grant : grants) {
        if (covers(grant, *ask, tool, input, project))
            return { policy::Allow {}, "chat" };
    }
    return { decision, std::nullopt };
}

}
