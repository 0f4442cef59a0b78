// Commands of the workspace tree engine.
#include "app/command.h"

#include "engine/catalog.h"
#include "engine/query.h"
#include "engine/record_reader.h"
#include "engine/record_writer.h"

namespace quillon_lib::commands {

// Runs on the blocking pool: one query over the sample workspace and the caller's own items.
static Reply query_workspace(Invocation& invocation)
{
    auto request = TRY(invocation.args().record<quillon_engine::Query>("request", quillon_engine::read_query));
    return quillon_engine::write_groups(quillon_engine::query(std::move(request)));
}

static Reply read_catalog(Invocation&) { return quillon_engine::write_catalog(*quillon_engine::CATALOG); }

std::vector<Command> engine_commands()
{
    return {
        blocking("query_workspace", query_workspace),
        in_place("read_catalog", read_catalog),
    };
}

}
