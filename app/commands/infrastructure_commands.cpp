// Commands of the infrastructure inventory: listing and reviewing a project's proposed changes.
#include "app/command.h"

#include "app/device_settings/device_settings.h"
#include "energy/catalogue/infrastructure/jobs.h"

namespace quillon_lib::commands {

namespace infrastructure = quillon_lib::library::infrastructure;

namespace {

Result<infrastructure::SourceSwitches> inventory_switches(const ampora::shell::Application& app)
{
    auto folder = TRY(device_settings::settings_folder(app));
    return infrastructure::switches_of(TRY(device_settings::read_enabled_sources(folder)));
}

Reply infrastructure_revisions(Invocation& invocation)
{
    auto project = TRY(invocation.args().text("project"));
    auto switches = TRY(inventory_switches(invocation.app()));
    return ampora::shell::Answer::written(TRY(infrastructure::list_changes(invocation.app(), project, switches)));
}

Reply review_infrastructure_change(Invocation& invocation)
{
    auto project = TRY(invocation.args().text("project"));
    auto id = TRY(invocation.args().text("id"));
    auto review
        = TRY(invocation.args().flag("accept")) ? infrastructure::Review::Accept : infrastructure::Review::Dismiss;
    auto switches = TRY(inventory_switches(invocation.app()));
    TRY(infrastructure::review_change(invocation.app(), project, id, review, switches));
    // Sending reports no failure; the review is saved either way, and an error here would only
    // invite a retry that is refused as already reviewed.
    invocation.app().emit("energy-infrastructure-changed", json::Value(nullptr));
    return json::Value(nullptr);
}

}

std::vector<Command> infrastructure_commands()
{
    return {
        blocking("infrastructure_revisions", infrastructure_revisions),
        blocking("review_infrastructure_change", review_infrastructure_change),
    };
}

}
