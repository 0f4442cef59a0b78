// The inventory's four blocking jobs, each one read, change and write of a project's revisions
// under the library lock.
#pragma once

#include "energy/catalogue/infrastructure/revisions.h"
#include "library/files/dir.h"
#include "platform/json/json.h"
#include "platform/shell/application.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::library::infrastructure {

using Operation = std::function<ampora::Result<void>(const files::Dir& nightly, Revisions& revisions)>;

// Runs `operation` on the project's freshly read revisions inside the library access wrapper: a
// missing project folder is "Project unavailable", a missing ".pellam" or "nightly" folder
// "Folder <name> no longer exists.". Blocking.
[[nodiscard]] ampora::Result<void> access(
    ampora::shell::Application& app, std::string_view project, const Operation& operation);

// {"changes": [...]} as the file writes it, without the changes of switched-off sources.
[[nodiscard]] ampora::Result<std::string> list_changes(
    ampora::shell::Application& app, std::string_view project, const SourceSwitches& switches);

// Accepts or dismisses one proposal and writes the file; a refusal writes nothing.
[[nodiscard]] ampora::Result<void> review_change(ampora::shell::Application& app, std::string_view project,
    std::string_view id, Review review, const SourceSwitches& switches);

// The tool entries, given decoded arguments. The search answers {"records", "total"}; the proposal
// answers its id and writes the file, also when an identical pending proposal answered.
[[nodiscard]] ampora::Result<ampora::json::Value> call(ampora::shell::Application& app, std::string_view project,
    const SourceSwitches& switches, const std::vector<std::string>& terms, uint64_t offset);
[[nodiscard]] ampora::Result<std::string> call(ampora::shell::Application& app, std::string_view project,
    const Asset& asset, uint32_t expected, std::string_view reason, std::string_view session);

}
