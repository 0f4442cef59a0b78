// Boost.Beast implementation of the headless transport. Everything here runs on the UI context's
// one thread; replies and events from other threads are posted to it.
#include "platform/shell/headless_server.h"

#include "platform/shell/http_listener.h"
#include "platform/shell/page_messages.h"
#include "platform/shell/ui_thread.h"
#include "platform/uuid/uuid.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>

#include <sodium.h>

#include <deque>
#include <list>

namespace ampora::shell {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using http_listener::Exchange;
using http_listener::HttpRequest;

namespace {

// A browser sends its request as soon as it connects, so a connection whose head is not in within
// 10 seconds goes, an idle kept-alive one too (the browser opens another). At most 64 are open: at
// the cap a newcomer closes the oldest that is waiting for a head and never showed the token.
constexpr http_listener::Limits headless_limits { std::chrono::seconds(10), std::chrono::seconds(120), 64 };

// Translates Beast's request into the router's own type. The loop passes on each field as it
// arrived, Host included, so a repeated field is added once per occurrence. A missing Host gives
// an empty string, because Beast's lookup returns an empty view for an absent field.
RequestHead head_of(const HttpRequest& request)
{
    RequestHead head;
    head.method = std::string(request.method_string());
    head.target = std::string(request.target());
    head.host = std::string(request[http::field::host]);
    for (auto& field : request)
        head.add_header(field.name_string(), field.value());
    return head;
}

// Takes the response by value so that the body can be moved instead of copied. 11 is how Beast
// writes HTTP/1.1. set replaces an earlier field of the same name, so of two equal names the last
// one stays.
http_listener::SharedResponse beast_response(Response response)
{
    http_listener::SharedResponse out { http::int_to_status(unsigned(response.status)), 11 };
    for (auto& [name, value] : response.headers)
        out.set(name, value);
    out.body() = std::move(response.body);
    return out;
}

}

// One page's WebSocket with its queue of unsent messages. The list in Impl, the reading coroutine
// and a running drain each share ownership, so the stream stays alive until the last of them lets
// go.
struct EventSocket {
    websocket::stream<beast::tcp_stream> stream;
    // The delivery filters: emit compares window, channel_message compares page.
    std::string window;
    std::string page;
    std::deque<std::string> outgoing;
    // True while a drain coroutine owns the writing side. Beast allows one outstanding write per
    // stream, so send must not start a second drain.
    bool writing = false;
    bool closed = false;

    explicit EventSocket(beast::tcp_stream&& s)
        : stream(std::move(s))
    {
    }
};

struct HeadlessServer::Impl : std::enable_shared_from_this<HeadlessServer::Impl> {
    asio::io_context& ui;
    HeadlessOptions options;
    std::shared_ptr<http_listener::Listener> listener;
    // Empty until start has the listener's port. route dereferences it unchecked, so it must be
    // filled before the listener starts.
    std::optional<RequestRouter> router;
    // Empty until the task posted by set_invoke_handler runs; route reports Starting for as long
    // as it is.
    InvokeHandler handler;
    std::list<std::shared_ptr<EventSocket>> sockets;
    // One counter for all windows, advanced once per emit. If event 0 goes to one window and event
    // 1 to another, the second window's first id is 1, so gaps are normal.
    uint64_t next_event_id = 0;
    // Claimed by the thread that runs the loop (tests build the server on one thread and run it on another).
    UiThread ui_thread;

    Impl(asio::io_context& context, HeadlessOptions o)
        : ui(context)
        , options(std::move(o))
    {
    }

    // Decides on the head alone, before any body is read. A refusal is answered at once; otherwise
    // the exchange becomes an event socket or goes on to invoke.
    asio::awaitable<void> route(Exchange& exchange)
    {
        auto self = shared_from_this();
        auto decision = router->route(head_of(exchange.request()), handler ? Readiness::Ready : Readiness::Starting);
        if (auto* refusal = std::get_if<Response>(&decision)) {
            co_await exchange.respond(beast_response(std::move(*refusal)));
            co_return;
        }
        // It carried the token: its connection is the page's, never closed to make room.
        exchange.trust();
        if (auto* events = std::get_if<OpenEvents>(&decision)) {
            co_await open_event_socket(exchange, std::move(*events));
        } else {
            co_await invoke(exchange, std::move(std::get<ReadBody>(decision)));
        }
    }

    // Reads the body under the plan's limit, lets the router turn it into a Request or a refusal,
    // then runs the handler and suspends until the reply slot is answered.
    asio::awaitable<void> invoke(Exchange& exchange, ReadBody plan)
    {
        // The read's outcome goes to the router along with the body, so a failed or oversized read
        // also becomes its decision.
        auto [read, body] = co_await exchange.read_body(plan.limit);
        auto call = router->call(std::move(plan), std::move(body), read);
        if (auto* refusal = std::get_if<Response>(&call)) {
            co_await exchange.respond(beast_response(std::move(*refusal)));
            co_return;
        }
        Request request = std::move(std::get<Request>(call));

        // The reply may come from any thread; it is handed back to this coroutine on the UI context.
        struct Waiter {
            std::optional<ReplyText> reply;
            // Never expires by itself; cancelling it is the signal that wakes the coroutine.
            asio::steady_timer wake;
            explicit Waiter(asio::io_context& c)
                : wake(c, asio::steady_timer::time_point::max())
            {
            }
        };
        auto waiter = std::make_shared<Waiter>(ui);
        // The slot's callback shares the Waiter, so its memory outlives whichever side finishes
        // first. reply_text runs on the answering thread, which leaves the UI context only a
        // finished text to move.
        request.reply = ReplySlot([waiter, &context = ui](Reply reply) {
            auto deliver = [waiter, text = reply_text(std::move(reply))]() mutable {
                waiter->reply = std::move(text);
                waiter->wake.cancel();
            };
            // A command answered in place is answered without a trip through the timer and the loop.
            if (context.get_executor().running_in_this_thread())
                deliver();
            else
                asio::post(context, std::move(deliver));
        });
        handler(std::move(request));
        // The reply is the condition, not the wake-up. An answer given inside handler cancels a
        // timer nobody waits on yet, and the coroutine would sleep forever if it waited without
        // looking first.
        while (!waiter->reply) {
            boost::system::error_code ignored;
            // Cancelling completes the wait with an error, which would be thrown here if it were
            // not redirected.
            co_await waiter->wake.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        }
        co_await exchange.respond(beast_response(RequestRouter::answer(std::move(*waiter->reply))));
    }

    asio::awaitable<void> open_event_socket(Exchange& exchange, OpenEvents events)
    {
        // The handshake reads this copy, so it needs nothing from the exchange once the stream is
        // taken.
        HttpRequest upgrade = exchange.request();
        auto socket = std::make_shared<EventSocket>(exchange.take_stream());
        socket->window = std::move(events.window);
        socket->page = std::move(events.page);
        socket->stream.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        socket->stream.read_message_max(64 * 1024);
        boost::system::error_code error;
        co_await socket->stream.async_accept(upgrade, asio::redirect_error(asio::use_awaitable, error));
        if (error)
            co_return;
        // Listed only after the handshake, so emit cannot write to a stream that is still being
        // accepted. Earlier events are not kept for it.
        sockets.push_back(socket);
        // Pages send nothing on this socket; reading keeps control frames flowing and notices the close.
        beast::flat_buffer incoming;
        while (!error) {
            co_await socket->stream.async_read(incoming, asio::redirect_error(asio::use_awaitable, error));
            incoming.clear();
        }
        // A drain may still hold this socket after it leaves the list; the flag ends its loop at
        // the next check.
        socket->closed = true;
        sockets.remove(socket);
    }

    // Queues a message and starts a drain if none is running. Of three sends in a row the first
    // spawns the drain and the other two only queue, so the order is kept.
    void send(const std::shared_ptr<EventSocket>& socket, std::string text)
    {
        socket->outgoing.push_back(std::move(text));
        if (socket->writing)
            return;
        socket->writing = true;
        asio::co_spawn(ui, drain(socket), asio::detached);
    }

    asio::awaitable<void> drain(std::shared_ptr<EventSocket> socket)
    {
        auto self = shared_from_this();
        while (!socket->outgoing.empty() && !socket->closed) {
            // Moved into the coroutine's frame because async_write needs the bytes until it
            // completes, while send may change the queue in the meantime.
            std::string text = std::move(socket->outgoing.front());
            socket->outgoing.pop_front();
            socket->stream.text(true);
            boost::system::error_code error;
            co_await socket->stream.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, error));
            if (error)
                break;
        }
        // Nothing suspends between the loop's last check and this line, so send cannot queue a
        // message behind a drain that has already decided to stop.
        socket->writing = false;
    }
};

HeadlessServer::HeadlessServer(std::shared_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

HeadlessServer::~HeadlessServer() { m_impl->listener->close(); }

Result<std::shared_ptr<HeadlessServer>> HeadlessServer::start(asio::io_context& ui, HeadlessOptions options)
{
    auto impl = std::make_shared<Impl>(ui, std::move(options));
    // Impl owns the listener and the listener holds this callback; a shared pointer here would be
    // a cycle that keeps both alive.
    std::weak_ptr<Impl> weak = impl;
    impl->listener = TRY(http_listener::Listener::listen(
        ui, impl->options.port,
        [weak](Exchange& exchange) {
            // The inner lambda captures nothing and takes its values as parameters, which are
            // stored in the coroutine's frame. Captures would live in the lambda object, which is
            // gone by the first suspension.
            return [](std::shared_ptr<Impl> impl, Exchange& exchange) -> asio::awaitable<void> {
                if (impl)
                    co_await impl->route(exchange);
            }(weak.lock(), exchange);
        },
        headless_limits));
    // Uses the listener's port, not the option's: with port 0 the real number is known only after
    // listening.
    impl->router = RequestRouter::loopback(impl->listener->port(), impl->options.token, impl->options.bodies);
    asio::post(ui, [impl] { impl->ui_thread.claim(); });
    impl->listener->start();
    return std::shared_ptr<HeadlessServer>(new HeadlessServer(std::move(impl)));
}

void HeadlessServer::set_invoke_handler(InvokeHandler handler)
{
    asio::post(m_impl->ui, [impl = m_impl, handler = std::move(handler)]() mutable {
        AMPORA_ASSERT_UI_THREAD(impl->ui_thread);
        impl->handler = std::move(handler);
    });
}

uint16_t HeadlessServer::port() const { return m_impl->listener->port(); }

std::string HeadlessServer::address_line() const
{
    // The token follows the #, and browsers do not send that part of an address to the server.
    return "Ampora is running at http://127.0.0.1:" + std::to_string(port()) + "/#token=" + m_impl->options.token;
}

void HeadlessServer::emit(std::optional<std::string_view> window, std::string_view event, const json::Value& payload)
{
    // The views may end before the posted task runs, so it works on its own strings.
    std::optional<std::string> only = window ? std::optional<std::string>(std::string(*window)) : std::nullopt;
    std::string name(event);
    asio::post(m_impl->ui, [impl = m_impl, only, name, payload] {
        AMPORA_ASSERT_UI_THREAD(impl->ui_thread);
        std::string text = event_message(name, impl->next_event_id++, payload);
        for (auto& socket : impl->sockets) {
            if (!only || socket->window == *only)
                impl->send(socket, text);
        }
    });
}

void HeadlessServer::channel_message(const std::string& page, uint64_t channel, const json::Value& envelope)
{
    asio::post(m_impl->ui, [impl = m_impl, page, channel, envelope] {
        AMPORA_ASSERT_UI_THREAD(impl->ui_thread);
        std::string text = channel_message_text(channel, envelope);
        for (auto& socket : impl->sockets) {
            if (socket->page == page)
                impl->send(socket, text);
        }
    });
}

std::string HeadlessServer::make_token()
{
    unsigned char bytes[32];
    random_bytes(bytes, sizeof bytes);
    // 32 bytes encode to 43 characters; the macro's length also counts the terminating zero, hence
    // 44.
    char text[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // Wipes the raw bytes with a call the optimizer may not drop, as it could a plain memset.
    sodium_memzero(bytes, sizeof bytes);
    return text;
}

}
