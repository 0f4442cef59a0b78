// The untrusted-project settings and the check of Codex's configuration layers.
#include "agent/adapters/codex/project_isolation.h"

#include "agent/adapters/codex/message_fields.h"
#include "platform/text/utf8.h"

#include <cstdio>
#include <set>

namespace pellam_agent::codex {

namespace fs = std::filesystem;
using ampora::json::Value;

namespace {

// Builds the launch setting that marks a folder and its parents as untrusted, and checks in
// Codex's answer that no project layer is active. untrusted_project_args gathers the names of the
// given and the resolved path in one set and writes them as an inline TOML table through
// toml_string. project_layer_problem reads the answer's layers and returns one of these two
// sentences, treating an answer it cannot read as a problem too.
const std::string layer_in_force = "Codex would take rules or settings from the .codex folder of this Project, so "
                                   "Pellam did not start the turn.";
const std::string layers_unknown
    = "Codex did not say which settings it would use for this Project, so Pellam did not start the turn.";

// The folder and each one above it, as Codex would name them.
void add_with_parents(const fs::path& folder, std::set<std::string>& names)
{
    fs::path current = folder.lexically_normal();
    // "/a/b/" names the folder "/a/b".
    if (!current.has_filename() && current.has_relative_path())
        current = current.parent_path();
    while (true) {
        names.insert(ampora::utf8::lossy(current.native()));
        // "/a/b" adds "/a/b", "/a" and "/". The root is its own parent, so without this exit the
        // loop would not end.
        if (!current.has_relative_path())
            return;
        current = current.parent_path();
    }
}

}

std::string toml_string(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        // Where char is signed, the bytes of "é" are negative and would pass the test for control
        // characters below.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::vector<std::string> untrusted_project_args(const fs::path& working_folder)
{
    // Both forms of the path share at least the root, and TOML forbids a repeated key, so each
    // name must be kept once.
    std::set<std::string> names;
    if (working_folder.is_absolute())
        add_with_parents(working_folder, names);
    std::error_code error;
    // Follows links in the part of the path that exists and does not need the rest to exist. On
    // failure only the path as given is marked.
    auto resolved = fs::weakly_canonical(working_folder, error);
    if (!error && resolved.is_absolute())
        add_with_parents(resolved, names);
    std::string table = "projects={";
    bool first = true;
    for (const auto& name : names) {
        table += (first ? "" : ",") + toml_string(name) + R"(={trust_level="untrusted"})";
        first = false;
    }
    return { "-c", table + "}" };
}

std::optional<std::string> project_layer_problem(const Value& config_read_result)
{
    const Value* layers = field(config_read_result, "layers");
    if (!layers || !layers->is_array())
        return layers_unknown;
    for (const auto& layer : *layers) {
        const Value& name = field_or_null(layer, "name");
        auto type = text_field(name, "type");
        if (!type)
            return layers_unknown;
        // Either sign is enough to treat a layer as the project's, so a layer of another type that
        // names a .codex folder is still checked.
        if (*type != "project" && !field(name, "dotCodexFolder"))
            continue;
        auto reason = text_field(layer, "disabledReason");
        // Only a stated reason counts as disabled; a missing or empty one means the layer applies.
        if (!reason || reason->empty())
            return layer_in_force;
    }
    return std::nullopt;
}

}
