/*
 * Starts a project turn by collecting its inputs in sequence and returning the first failure. The
 * request check, key, screenshots, files and launch description come before the endpoint, so their
 * failures leave nothing to stop. Once the endpoint is launched, a failed start stops it here, and
 * a successful one hands its stop function to watch_turn. That coroutine pages through the run's
 * events and calls the function when the run is over.
 */
#include "agent/project/turn_start.h"

#include "platform/runtime/runtime.h"
#include "platform/text/base64.h"

#include <boost/asio/ip/address_v4.hpp>

namespace quillon_lib::project_agent {

using ampora::fail;
using ampora::Result;
using boost::asio::ip::tcp;

namespace {

// A loopback listener on an ephemeral port and its address text "127.0.0.1:<port>".
Result<std::pair<tcp::acceptor, std::string>> open_listener()
{
    boost::system::error_code failed;
    tcp::acceptor listener(ampora::runtime::context());
    // Port 0 lets the system pick a free port, which is why the address is read back after
    // binding.
    tcp::endpoint wanted(boost::asio::ip::address_v4::loopback(), 0);
    listener.open(wanted.protocol(), failed);
    // Each stage runs only if the one before it succeeded, so the error code still holds the first
    // failure.
    if (!failed)
        listener.bind(wanted, failed);
    if (!failed)
        listener.listen(boost::asio::socket_base::max_listen_connections, failed);
    if (failed)
        return fail(failed.message());
    auto local = listener.local_endpoint(failed);
    if (failed)
        return fail(failed.message());
    auto address = local.address().to_string() + ":" + std::to_string(local.port());
    return std::pair { std::move(listener), std::move(address) };
}

}

boost::asio::awaitable<Result<void>> start_project_turn(TurnStartSettings settings, ProjectTurn turn)
{
    auto checked = check_turn(turn);
    if (!checked)
        co_return std::unexpected(checked.error());

    auto key = co_await settings.agent_key(turn.provider);
    if (!key)
        co_return fail("Could not read the agent credential store.");

    auto pngs = settings.screenshots(turn.screenshot_ids);
    if (!pngs)
        co_return std::unexpected(pngs.error());
    std::vector<std::string> images;
    for (const auto& png : *pngs)
        images.push_back(ampora::text::encode_base64(png));

    auto files = co_await settings.files(turn);
    if (!files)
        co_return std::unexpected(files.error());
    auto attachments = library::agent_paths(files->project_folder, files->files);
    if (!attachments)
        co_return std::unexpected(attachments.error());

    // Copied now because the turn is moved into project_spec, while the endpoint, the announcement
    // and the watcher still need the ids.
    auto run_id = turn.run_id();
    auto project_id = turn.project;
    auto session_id = turn.session;
    auto spec = project_spec(std::move(turn), files->project_folder, *attachments, std::move(images), settings.random,
        settings.hourly_folder);
    if (!spec)
        co_return std::unexpected(spec.error());

    // Stays empty when no endpoint is launched; the later tests of it rely on that.
    EndpointStop stop_endpoint;
    if (files->has_captures && settings.endpoint.launch) {
        auto listener = open_listener();
        if (!listener)
            co_return std::unexpected(listener.error());
        spec->endpoint_base = "http://" + listener->second + "/mcp";
        // Only the pair's first half is moved away, so the address in its second half is still
        // readable.
        stop_endpoint = settings.endpoint.launch(EndpointRequest { std::move(listener->first), settings.app, project_id,
            session_id, run_id, settings.host, listener->second });
        spec->tool_specs = settings.endpoint.tools;
        spec->system_prompt += tool_paragraph();
    }

    auto started = co_await settings.host->start_with_api_key(std::move(*spec), std::move(*key));
    // An already running turn counts as a failure too, and the endpoint just launched for this
    // attempt is stopped in both cases.
    if (!started || started->already_running) {
        if (stop_endpoint)
            stop_endpoint();
        if (!started)
            co_return std::unexpected(started.error());
        co_return fail("Turn already running");
    }
    if (settings.emit)
        settings.emit("project-turn-started", ampora::json::Value(run_id));
    // Spawned, not awaited, so the start returns while the run goes on.
    if (stop_endpoint)
        ampora::runtime::spawn(watch_turn(settings.host, run_id, std::move(stop_endpoint), settings.watch_wait));
    co_return Result<void> {};
}

boost::asio::awaitable<void> watch_turn(
    std::shared_ptr<pellam_agent::AgentHost> host, std::string run_id, EndpointStop stop, std::chrono::nanoseconds wait)
{
    // Holds the sequence number of the last event seen: after a page ending at 12, the next
    // request passes 12. An empty page leaves it unchanged and the loop asks again.
    uint64_t position = 0;
    for (;;) {
        auto page = co_await host->events(run_id, position, wait);
        if (!page || page->ended)
            break;
        if (!page->events.empty())
            position = page->events.back().seq;
    }
    stop();
}

}
