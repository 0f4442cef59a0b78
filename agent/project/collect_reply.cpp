/*
 * Follows a run page by page and boils its events down to one transcript. collect_reply asks its
 * source for the events after the last one seen and feeds them to the activity, which yields
 * progress and steps, and to the text blocks, which yield commentary and a fallback reply. Result
 * and end events settle the reply through result_reply and ended_reply. The source is a plain
 * function, so a host run and a scripted one are followed alike.
 */
#include "agent/project/collect_reply.h"

#include "agent/host/agent_host.h"
#include "platform/text/trim.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace quillon_lib::project_agent {

namespace event = pellam_agent::run::event;
using ampora::json::Value;
using Reply = std::expected<std::string, std::string>;

namespace {

boost::asio::awaitable<void> steady_pause(std::chrono::nanoseconds length)
{
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, length);
    co_await timer.async_wait(boost::asio::use_awaitable);
}

// Uses the blocks as they stand when the result arrives. A result of two spaces after the blocks
// "one" and "two " replies "two "; a failed result without text gives its subtype.
Reply result_reply(const event::Result& result, const TextBlocks& blocks)
{
    if (result.ok) {
        // Trimming is only for the test; the text is returned with its own whitespace.
        if (result.text && !ampora::text::trim(*result.text).empty())
            return *result.text;
        return blocks.empty() ? std::string() : blocks.last_text();
    }
    return std::unexpected(result.text ? *result.text : result.subtype);
}

// The final reply for an end other than "completed".
Reply ended_reply(const event::Ended& ended, std::optional<Reply> reply)
{
    // A stop wins even over a good reply that came earlier, whereas a shutdown below keeps
    // whatever reply there is.
    if (ended.reason == "stopped")
        return std::unexpected(std::string(turn_stopped_text));
    if (ended.reason == "shutdown")
        return reply ? *reply : std::unexpected(std::string(turn_stopped_text));
    // An earlier failure is kept over the end's detail. A good reply is not: "Fine" followed by a
    // crash with a detail becomes that detail.
    if (reply && !reply->has_value())
        return *reply;
    if (ended.detail)
        return std::unexpected(*ended.detail);
    return std::unexpected("Agent turn ended: " + ended.reason);
}

}

Value TurnTranscript::to_json() const
{
    Value transcript = Value::object();
    Value answer = Value::object();
    if (reply)
        answer["Ok"] = *reply;
    else
        answer["Err"] = reply.error();
    transcript["reply"] = std::move(answer);
    Value list = Value::array();
    for (const auto& step : steps)
        list.push_back(step.to_json());
    transcript["steps"] = std::move(list);
    transcript["commentary"] = commentary;
    transcript["reasoning"] = reasoning;
    return transcript;
}

boost::asio::awaitable<TurnTranscript> collect_reply(EventSource events, ProgressSink progress, ReplyTimers timers)
{
    if (!timers.pause)
        timers.pause = steady_pause;
    TurnActivity activity;
    TextBlocks blocks;
    std::optional<Reply> reply;
    uint64_t position = 0;
    bool finished = false;
    while (!finished) {
        auto page = co_await events(position, timers.event_wait);
        // A failing source replaces any reply so far, but the steps and text already gathered
        // still reach the transcript.
        if (!page) {
            reply = std::unexpected(page.error().message);
            break;
        }
        bool changed = false, steps_changed = false;
        for (const auto& next : page->events) {
            // The next request starts after this event; an empty page leaves the position alone,
            // so the same request is made again.
            position = next.seq;
            auto folded = activity.update(next.kind);
            changed |= folded.changed;
            steps_changed |= folded.step_event;
            if (auto* delta = std::get_if<event::TextDelta>(&next.kind))
                blocks.append(delta->block, delta->delta);
            else if (auto* text = std::get_if<event::Text>(&next.kind))
                blocks.replace(text->block, text->text);
            else if (auto* result = std::get_if<event::Result>(&next.kind))
                reply = result_reply(*result, blocks);
            else if (auto* ended = std::get_if<event::Ended>(&next.kind); ended && ended->reason != "completed") {
                // A "completed" end never gets here: it leaves the reply alone, and the loop then
                // stops through page->ended.
                reply = ended_reply(*ended, std::move(reply));
                finished = true;
                break;
            }
        }
        // Sent before the exit check, so changes in the last page are reported too.
        if (changed && progress)
            progress(activity.progress(steps_changed));
        if (finished || page->ended)
            break;
        if (changed)
            co_await timers.pause(timers.progress_pause);
    }

    TurnTranscript transcript;
    transcript.reply = reply ? *reply : std::unexpected(std::string(no_result_text));
    for (auto& step : activity.steps()) {
        // The turn is over, so no event can settle this step any more.
        if (step.status == "running")
            step.status = "unconfirmed";
        transcript.steps.push_back(step);
    }
    // The last block often is the reply itself. Blocks "thinking" and "Done." with the reply
    // "Done." leave "thinking" as commentary.
    if (transcript.reply && !blocks.empty()
        && ampora::text::trim(blocks.last_text()) == ampora::text::trim(*transcript.reply))
        blocks.remove_last();
    transcript.commentary = blocks.joined();
    transcript.reasoning = activity.reasoning().joined();
    co_return transcript;
}

EventSource host_events(std::shared_ptr<pellam_agent::AgentHost> host, std::string run_id)
{
    // The closure owns the host pointer and the id, so the source stays usable after the caller's
    // own copies are gone.
    return [host = std::move(host), run_id = std::move(run_id)](
               uint64_t after, std::chrono::nanoseconds wait) { return host->events(run_id, after, wait); };
}

boost::asio::awaitable<ampora::Result<bool>> turn_exists(
    std::shared_ptr<pellam_agent::AgentHost> host, std::string run_id)
{
    // Position 0 with no wait makes this a plain lookup that does not hold out for news.
    auto page = co_await host->events(run_id, 0, std::chrono::nanoseconds::zero());
    if (page)
        co_return true;
    if (page.error().message == "unknown_run")
        co_return false;
    co_return std::unexpected(page.error());
}

}
