// The five snapshot tools: list, request, open, archive and restore captures of the energy
// catalogue, through the same operations the energy commands run.
#include "agent/project/tools/tool_table.h"

#include "energy/catalogue/capture_progress.h"
#include "energy/catalogue/catalogue_operations.h"
#include "library/agent_files.h"
#include "platform/json/text_writer.h"
#include "platform/runtime/one_shot.h"

namespace quillon_lib::snapshot_tools {

namespace json = ampora::json;
namespace catalogue = library::energy;

namespace {

// Maps the agent's snapshot calls onto catalogue operations. List, open, archive and restore run
// their operation as a blocking job, while a request runs as a separate task that reports back
// through a one-shot channel. Opening and requesting end in the same hand-over, which attaches the
// capture to the turn and writes the answer. Archive and restore share one coroutine and differ by
// a flag. The table at the end binds the names and schemas to these coroutines.
json::Value schema(std::optional<std::string_view> parameter)
{
    json::Value out { { "type", "object" }, { "additionalProperties", false } };
    out["properties"] = json::Value::object();
    // With "id", the properties become {"id": {"type": "string"}} and required becomes ["id"].
    // Without a parameter, required is left out and the closed object admits no members.
    if (parameter) {
        out["properties"][std::string(*parameter)] = { { "type", "string" } };
        out["required"] = json::Value::array({ std::string(*parameter) });
    }
    return json::sorted(out);
}

pellam_agent::run::ToolSpec spec(
    std::string_view name, std::optional<std::string_view> parameter, std::string_view description)
{
    return { std::string(name), std::string(description), schema(parameter) };
}

boost::asio::awaitable<Outcome> list_snapshots(const Context& context, json::Value)
{
    ampora::shell::Application& app = *context.app;
    // The rows are written where they were listed, so only their text comes back to the endpoint.
    auto job = [&app]() -> ampora::Result<std::string> {
        // TRY returns a listing failure from the lambda, not from the coroutine, which is why the
        // lambda spells out its Result return type.
        auto entries = TRY(catalogue::list_energy_snapshots(app));
        return catalogue::json_text(entries, json::KeyOrder::ByName);
    };
    auto written = co_await blocking(std::move(job));
    if (!written)
        co_return ampora::fail(std::move(written).error());
    co_return ampora::shell::Answer::written(std::move(*written));
}

// The page event of a catalogue change. Sending to the pages cannot fail, so a change that was made
// is always answered as made.
void snapshots_changed(ampora::shell::Application& app, json::Value payload)
{
    app.emit(catalogue::snapshots_changed_event, payload);
}

boost::asio::awaitable<Outcome> set_archived(const Context& context, json::Value arguments, bool archived)
{
    auto id = string_argument(arguments, "id");
    if (!id)
        co_return ampora::fail(std::move(id).error());
    ampora::shell::Application& app = *context.app;
    // The id is borrowed, not moved, because the answer below names it again. The catalogue call
    // takes a list of ids; this tool passes a list of one.
    auto job = [&app, &id, archived] { return catalogue::set_energy_snapshots_archived(app, { *id }, archived); };
    auto changed = co_await blocking(std::move(job));
    if (!changed)
        co_return ampora::fail(std::move(changed).error());
    // Reached only once the change has succeeded. The empty payload has no openId, unlike the
    // event sent when a capture is opened.
    snapshots_changed(app, json::Value::object());
    co_return json::Value { { "archived", archived }, { "id", *id } };
}

// Records the capture as a source of the turn's pending message and answers the capture result.
boost::asio::awaitable<Outcome> hand_over(const Context& context, const catalogue::Workspace& workspace)
{
    std::optional<ampora::Result<library::AgentFile>> file;
    try {
        file.emplace(co_await library::supply_capture(
            *context.app, context.project_id, context.session_id, workspace.captureId, context.turn_id));
    } catch (const std::exception& failure) {
        // A thrown std::exception becomes the same failed Result that the call could have
        // returned, so the one check below covers both.
        file.emplace(ampora::fail(failure.what()));
    }
    if (!*file)
        co_return ampora::fail(std::move(*file).error());
    // Keys in byte order at every level.
    json::TextWriter out(json::Layout::Compact);
    // The writer emits members in call order, so the calls themselves must follow byte order:
    // captureId comes before capturedAt because 'I' is 0x49 and 'd' is 0x64. A new key has to be
    // inserted at its sorted place.
    out.begin_object();
    out.key("captureId");
    out.string(workspace.captureId);
    out.key("capturedAt");
    out.string(workspace.snapshot.capturedAt);
    out.key("requestedDate");
    out.optional_string(workspace.snapshot.requestedDay);
    out.key("source");
    out.value((*file)->to_json(), json::KeyOrder::ByName);
    out.key("summary");
    catalogue::write(out, workspace.capture_summary(), json::KeyOrder::ByName);
    out.end_object();
    co_return ampora::shell::Answer::written(out.take());
}

boost::asio::awaitable<Outcome> open_snapshot(const Context& context, json::Value arguments)
{
    auto id = string_argument(arguments, "id");
    if (!id)
        co_return ampora::fail(std::move(id).error());
    ampora::shell::Application& app = *context.app;
    auto job = [&app, &id] { return catalogue::open_energy_snapshot(app, *id); };
    auto workspace = co_await blocking(std::move(job));
    if (!workspace)
        co_return ampora::fail(std::move(workspace).error());
    // The page opens the capture while it is handed over.
    snapshots_changed(app, json::Value { { "openId", workspace->captureId } });
    // The page event has already gone out, so a failed hand-over fails the tool call without
    // taking back the opening. The workspace is passed by reference and stays alive in this frame
    // until the hand-over ends.
    co_return co_await hand_over(context, *workspace);
}

using Captured = ampora::Result<catalogue::Workspace>;

// The capture belongs to the runtime: when the caller gives up, it still runs to its end and is
// saved, and only the hand-over is lost.
boost::asio::awaitable<void> capture_task(const CommandOperations* operations, ampora::shell::Application* app,
    std::string day, ampora::runtime::OneShot<Captured>::Sender answer)
{
    // The day and the sender are held by value because the tool call that started the task may be
    // gone by now. The operations and the application are plain pointers and must outlive the
    // task.
    answer.send(co_await operations->request_day(*app, std::move(day)));
}

boost::asio::awaitable<Outcome> request_snapshot(const Context& context, json::Value arguments)
{
    auto date = string_argument(arguments, "date");
    if (!date)
        co_return ampora::fail(std::move(date).error());
    // Looked up before the task is spawned, so a failed lookup ends the call with no capture
    // started.
    auto operations = command_operations(context);
    if (!operations)
        co_return ampora::fail(std::move(operations).error());
    auto [sender, receiver] = ampora::runtime::OneShot<Captured>::make();
    // The date is moved into the task and must not be read here afterwards.
    ampora::runtime::spawn(capture_task(*operations, context.app, std::move(*date), std::move(sender)));
    ampora::runtime::OneShotEnd end {};
    auto captured = co_await receiver.wait(std::nullopt, end);
    // Two failures are kept apart: an empty outer value means no answer arrived from the task,
    // while a failed inner Result carries the capture's own error, which is passed on unchanged.
    if (!captured)
        co_return ampora::fail("The snapshot task stopped before it finished.");
    if (!*captured)
        co_return ampora::fail(std::move(*captured).error());
    co_return co_await hand_over(context, **captured);
}

}

std::vector<Entry> snapshot_entries()
{
    return {
        { spec("list_energy_snapshots", std::nullopt,
              "List saved snapshots and requests. Each entry shows the requested day, save time, and actual "
              "reporting day for each feed."),
            list_snapshots },
        { spec("request_energy_snapshot", "date",
              "Request data for a reporting day (YYYY-MM-DD). Read each feed\u2019s reported date. Gas readings can "
              "belong to an earlier day. The result includes the snapshot ID and source path."),
            request_snapshot },
        { spec("open_energy_snapshot", "id",
              "Open a stored capture by its exact ID in Ampora and supply its Europe.json as a source for this "
              "turn."),
            open_snapshot },
        { spec("archive_energy_snapshot", "id",
              "Archive the specified capture in the Snapshot screen without deleting source files or breaking "
              "earlier chat links."),
            [](const Context& context, json::Value arguments) {
                // The lambda is not a coroutine itself: it returns the one made by set_archived,
                // which owns the moved arguments. The context is still only a reference and must
                // live until that coroutine has finished.
                return set_archived(context, std::move(arguments), true);
            } },
        { spec(
              "restore_energy_snapshot", "id", "Restore an archived capture to the Snapshot calendar and stored list."),
            [](const Context& context, json::Value arguments) {
                return set_archived(context, std::move(arguments), false);
            } },
    };
}

}
