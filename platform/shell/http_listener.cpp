// The accept loop and the per-connection request loop of loopback HTTP.
#include "platform/shell/http_listener.h"

#include <array>
#include <charconv>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

namespace ampora::shell::http_listener {

using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

// Heads are small; a larger one is not a page's request.
constexpr uint32_t head_limit = 64 * 1024;

// Cuts a connection off once it has waited longer than the head time for a request head. One timer serves the
// connection's whole life and is armed again only when it fires, so a request costs a clock read rather than a
// timer armed anew in the kernel. Waits only ever start later, so the timer is never due after the current
// deadline: when it fires early it moves on to that deadline.
class HeadWatch {
public:
    HeadWatch(const asio::any_io_executor& executor, beast::tcp_stream& stream, std::chrono::nanoseconds head_time)
        : m_state(std::make_shared<State>(executor, stream, head_time))
    {
        m_state->timer.expires_after(head_time);
        arm(m_state);
    }
    HeadWatch(const HeadWatch&) = delete;
    HeadWatch& operator=(const HeadWatch&) = delete;
    // On the context's thread, as the timer's handler runs there too.
    ~HeadWatch()
    {
        m_state->done = true;
        m_state->timer.cancel();
    }

    void waiting()
    {
        m_state->since = std::chrono::steady_clock::now();
        m_state->waiting = true;
    }
    void arrived() { m_state->waiting = false; }

private:
    struct State {
        asio::steady_timer timer;
        beast::tcp_stream& stream;
        std::chrono::nanoseconds head_time;
        std::chrono::steady_clock::time_point since;
        bool waiting = false;
        bool done = false;

        State(const asio::any_io_executor& executor, beast::tcp_stream& s, std::chrono::nanoseconds time)
            : timer(executor)
            , stream(s)
            , head_time(time)
        {
        }
    };

    // The state outlives the watch: a handler still queued when the connection ends sees `done`.
    static void arm(const std::shared_ptr<State>& state)
    {
        state->timer.async_wait([state](boost::system::error_code error) {
            if (error || state->done)
                return;
            auto now = std::chrono::steady_clock::now();
            if (state->waiting && now - state->since >= state->head_time) {
                // Closed, not cancelled: a head read between two of its reads would miss a cancel.
                boost::system::error_code ignored;
                state->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
                state->stream.socket().close(ignored);
                return;
            }
            state->timer.expires_at(state->waiting ? state->since + state->head_time : now + state->head_time);
            arm(state);
        });
    }

    std::shared_ptr<State> m_state;
};

}

struct Listener::Connection {
    beast::tcp_stream stream;
    // Both change on the context's thread only; the accept loop reads them to choose whom to close.
    // A new connection waits for its first head before its request loop has even started.
    std::atomic<bool> awaiting_head = true;
    std::atomic<bool> trusted = false;

    explicit Connection(tcp::socket socket)
        : stream(std::move(socket))
    {
    }
};

Exchange::Exchange(beast::tcp_stream& stream, beast::flat_buffer& buffer, const Limits& limits)
    : m_stream(stream)
    , m_buffer(buffer)
    , m_limits(limits)
{
    m_parser.header_limit(head_limit);
    // Declared lengths are the routes' to judge once they know who is asking; until then no
    // body byte is read at all.
    m_parser.body_limit(boost::none);
}

asio::awaitable<bool> Exchange::read_head()
{
    // The connection's head watch holds the wait to the head time, so the head is read from the socket itself,
    // past the stream's own expiry.
    boost::system::error_code error;
    co_await http::async_read_header(
        m_stream.socket(), m_buffer, m_parser, asio::redirect_error(asio::use_awaitable, error));
    co_return !error;
}

asio::awaitable<std::pair<BodyRead, std::string>> Exchange::read_body(uint64_t limit)
{
    if (auto declared = m_parser.content_length(); declared && *declared > limit)
        co_return std::pair { BodyRead::TooLarge, std::string() };
    // Chunked bodies are held to the limit as they arrive.
    m_parser.body_limit(limit);
    if (auto whole = buffered_body())
        co_return std::move(*whole);
    // The stream's own expiry would close the socket, leaving no way to say the body came too
    // slowly: a timer cancels the read instead. Timer and read run on the context's one thread; the
    // state outlives this frame, since a timer that fired just as the read ended may still run.
    struct Watch {
        bool finished = false;
        bool timed_out = false;
    };
    auto watch = std::make_shared<Watch>();
    asio::steady_timer timer(m_stream.get_executor(), m_limits.body_time);
    timer.async_wait([watch, &stream = m_stream](boost::system::error_code error) {
        if (error || watch->finished)
            return;
        watch->timed_out = true;
        stream.cancel();
    });
    boost::system::error_code error;
    if (beast::iequals(m_parser.get()[http::field::expect], "100-continue")) {
        // The client holds the body back until it hears that the head was accepted.
        http::response<http::empty_body> go_on { http::status::continue_, m_parser.get().version() };
        co_await http::async_write(m_stream, go_on, asio::redirect_error(asio::use_awaitable, error));
    }
    if (!error)
        co_await http::async_read(m_stream, m_buffer, m_parser, asio::redirect_error(asio::use_awaitable, error));
    watch->finished = true;
    timer.cancel();
    if (error == http::error::body_limit)
        co_return std::pair { BodyRead::TooLarge, std::string() };
    if (error && watch->timed_out)
        co_return std::pair { BodyRead::TimedOut, std::string() };
    if (error)
        co_return std::pair { BodyRead::Broken, std::string() };
    co_return std::pair { BodyRead::Whole, std::move(m_parser.get().body()) };
}

std::optional<std::pair<BodyRead, std::string>> Exchange::buffered_body()
{
    // A small request usually arrives whole with its head: its body is parsed from what was
    // already read, with no timer to arm and no read to wait for.
    auto declared = m_parser.content_length();
    if (!declared || m_buffer.size() < *declared)
        return std::nullopt;
    boost::system::error_code error;
    while (!error && !m_parser.is_done()) {
        size_t used = m_parser.put(m_buffer.data(), error);
        m_buffer.consume(used);
        if (used == 0 && !error)
            error = http::error::need_more;
    }
    // Whatever is still missing is read as any body is, timed.
    if (error == http::error::need_more)
        return std::nullopt;
    if (error == http::error::body_limit)
        return std::pair { BodyRead::TooLarge, std::string() };
    if (error)
        return std::pair { BodyRead::Broken, std::string() };
    return std::pair { BodyRead::Whole, std::move(m_parser.get().body()) };
}

asio::awaitable<void> Exchange::respond(HttpResponse response) { co_await send(response); }

asio::awaitable<void> Exchange::respond(SharedResponse response) { co_await send(response); }

namespace {

// The status line and fields as one text, byte for byte what Beast's serializer writes for them: its chain of
// views, a buffer per field, took a small reply longer to walk than the kernel took to copy it.
std::string head_text(const http::response_header<>& head)
{
    std::string text;
    text.reserve(128);
    text += head.version() == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    char code[4];
    text.append(code, std::to_chars(code, code + sizeof code, head.result_int()).ptr);
    text += ' ';
    auto reason = head.reason();
    text.append(reason.data(), reason.size());
    text += "\r\n";
    for (const auto& field : head) {
        auto name = field.name_string();
        auto value = field.value();
        text.append(name.data(), name.size());
        text += ": ";
        text.append(value.data(), value.size());
        text += "\r\n";
    }
    text += "\r\n";
    return text;
}

asio::const_buffer body_bytes(const std::string& body) { return asio::buffer(body); }

asio::const_buffer body_bytes(const SharedText& body) { return body ? asio::buffer(*body) : asio::const_buffer(); }

}

void Exchange::decide_keep_alive() { m_keep_alive = m_parser.is_done() && m_parser.get().keep_alive(); }

template<typename Body>
asio::awaitable<void> Exchange::send(http::response<Body>& response)
{
    decide_keep_alive();
    response.version(m_parser.get().version());
    response.keep_alive(m_keep_alive);
    response.prepare_payload();
    const std::string head = head_text(response.base());
    co_await write_reply(head, body_bytes(response.body()));
}

asio::awaitable<void> Exchange::respond(http::status status, std::string_view content_type, std::string body)
{
    // A status that may carry no body keeps Beast's own checks.
    if (http::to_status_class(status) == http::status_class::informational || status == http::status::no_content
        || status == http::status::not_modified) {
        HttpResponse response { status, 11 };
        response.set(http::field::content_type, content_type);
        response.body() = std::move(body);
        co_await send(response);
        co_return;
    }
    decide_keep_alive();
    unsigned version = m_parser.get().version();
    std::string head;
    head.reserve(128);
    head += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    char digits[24];
    head.append(digits, std::to_chars(digits, digits + sizeof digits, static_cast<unsigned>(status)).ptr);
    head += ' ';
    auto reason = http::obsolete_reason(status);
    head.append(reason.data(), reason.size());
    head += "\r\nContent-Type: ";
    head += content_type;
    head += "\r\n";
    // Where Beast's keep_alive puts its Connection field: only where the version's default does not hold.
    if (version >= 11 && !m_keep_alive)
        head += "Connection: close\r\n";
    else if (version < 11 && m_keep_alive)
        head += "Connection: keep-alive\r\n";
    head += "Content-Length: ";
    head.append(digits, std::to_chars(digits, digits + sizeof digits, body.size()).ptr);
    head += "\r\n\r\n";
    co_await write_reply(head, asio::buffer(body));
}

asio::awaitable<void> Exchange::write_reply(std::string_view head, asio::const_buffer body)
{
    std::array<asio::const_buffer, 2> buffers { asio::buffer(head), body };
    beast::buffers_suffix rest(buffers);
    // A reply that fits the socket's send buffer goes out at once, head and body in one call; only the rest
    // waits, timed.
    bool at_once = m_stream.socket().non_blocking();
    if (!at_once) {
        boost::system::error_code mode;
        m_stream.socket().non_blocking(true, mode);
        at_once = !mode;
    }
    boost::system::error_code error;
    while (at_once && !error && beast::buffer_bytes(rest) > 0)
        rest.consume(m_stream.socket().write_some(rest, error));
    if (!at_once || error == asio::error::would_block) {
        error = {};
        m_stream.expires_after(120s);
        co_await asio::async_write(m_stream, rest, asio::redirect_error(asio::use_awaitable, error));
        m_stream.expires_never();
    }
    if (error)
        m_keep_alive = false;
}

void Exchange::trust()
{
    if (m_trusted)
        *m_trusted = true;
}

beast::tcp_stream Exchange::take_stream()
{
    m_taken = true;
    // Whoever takes the stream meets the socket in the mode it was accepted in.
    boost::system::error_code ignored;
    m_stream.socket().non_blocking(false, ignored);
    return std::move(m_stream);
}

Listener::Listener(asio::io_context& context, Routes routes, Limits limits)
    : m_executor(context.get_executor())
    , m_acceptor(m_executor)
    , m_routes(std::move(routes))
{
    set_limits(limits);
}

Result<std::shared_ptr<Listener>> Listener::listen(
    asio::io_context& context, uint16_t port, Routes routes, Limits limits)
{
    std::shared_ptr<Listener> listener(new Listener(context, std::move(routes), limits));
    boost::system::error_code error;
    tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    tcp::acceptor& acceptor = listener->m_acceptor;
    acceptor.open(endpoint.protocol(), error);
    if (!error)
        acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error)
        acceptor.bind(endpoint, error);
    if (!error)
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        if (error == asio::error::address_in_use) {
            return fail("Port " + std::to_string(port)
                + " on 127.0.0.1 is already in use. Quit the program using it or set AMPORA_PORT to another port.");
        }
        return fail("Could not listen on 127.0.0.1:" + std::to_string(port) + ": " + error.message());
    }
    listener->m_port = acceptor.local_endpoint().port();
    return listener;
}

Result<std::shared_ptr<Listener>> Listener::adopt(
    asio::io_context& context, tcp::acceptor bound, Routes routes, Limits limits)
{
    std::shared_ptr<Listener> listener(new Listener(context, std::move(routes), limits));
    boost::system::error_code error;
    tcp::endpoint local = bound.local_endpoint(error);
    // The descriptor moves onto this listener's context, so its accept loop runs where `listen`'s does.
    tcp::acceptor::native_handle_type handle {};
    if (!error)
        handle = bound.release(error);
    if (!error)
        listener->m_acceptor.assign(local.protocol(), handle, error);
    if (error)
        return fail("Could not take over the listener: " + error.message());
    listener->m_port = local.port();
    return listener;
}

void Listener::set_limits(Limits limits)
{
    m_limits = limits;
    m_slots.reset();
    if (m_limits.connections > 0)
        m_slots.emplace(m_limits.connections);
}

void Listener::start() { asio::co_spawn(m_executor, accept_loop(), asio::detached); }

void Listener::close()
{
    asio::post(m_executor, [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->m_acceptor.close(ignored);
    });
}

void Listener::end()
{
    close();
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(m_open_mutex);
        m_ended = true;
        for (auto& [key, connection] : m_open)
            open.push_back(connection);
    }
    for (auto& connection : open) {
        asio::post(m_executor, [connection] {
            boost::system::error_code ignored;
            connection->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
            connection->stream.socket().close(ignored);
        });
    }
}

asio::awaitable<void> Listener::accept_loop()
{
    auto self = shared_from_this();
    while (m_acceptor.is_open()) {
        boost::system::error_code error;
        tcp::socket socket
            = co_await m_acceptor.async_accept(m_executor, asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            if (error == asio::error::operation_aborted || !m_acceptor.is_open())
                co_return;
            // A lasting failure (no descriptors left) would otherwise be retried at once, over and over.
            asio::steady_timer pause(m_executor, 100ms);
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
            continue;
        }
        // The connection is taken before its slot, so that at the cap it is a real newcomer that makes room.
        std::optional<runtime::Semaphore::Permit> slot = co_await take_slot();
        if (!m_acceptor.is_open())
            co_return;
        auto connection = std::make_shared<Connection>(std::move(socket));
        uint64_t key = 0;
        {
            std::lock_guard lock(m_open_mutex);
            if (m_ended)
                co_return;
            key = m_next_key++;
            m_open.emplace(key, connection);
        }
        asio::co_spawn(m_executor, serve(std::move(connection), key, std::move(slot)), asio::detached);
    }
}

asio::awaitable<std::optional<runtime::Semaphore::Permit>> Listener::take_slot()
{
    if (!m_slots)
        co_return std::nullopt;
    if (auto slot = m_slots->try_acquire())
        co_return std::move(slot);
    // Connections that sent nothing valid must not keep one that will out: the oldest goes.
    std::shared_ptr<Connection> oldest;
    {
        std::lock_guard lock(m_open_mutex);
        for (auto& [key, connection] : m_open) {
            if (connection->awaiting_head && !connection->trusted) {
                oldest = connection;
                break;
            }
        }
    }
    if (!oldest)
        co_return co_await m_slots->acquire();
    // Its request loop runs on this thread too, so it is still waiting for its head. Its slot comes back as soon
    // as that loop sees the closed socket.
    boost::system::error_code ignored;
    oldest->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    oldest->stream.socket().close(ignored);
    co_return co_await m_slots->acquire();
}

asio::awaitable<void> Listener::serve(
    std::shared_ptr<Connection> connection, uint64_t key, std::optional<runtime::Semaphore::Permit> slot)
{
    auto self = shared_from_this();
    beast::tcp_stream& stream = connection->stream;
    beast::flat_buffer buffer;
    bool taken = false;
    std::optional<HeadWatch> watch(std::in_place, m_executor, stream, m_limits.head_time);
    for (;;) {
        Exchange exchange(stream, buffer, m_limits);
        exchange.m_trusted = &connection->trusted;
        connection->awaiting_head = true;
        watch->waiting();
        bool head = co_await exchange.read_head();
        watch->arrived();
        connection->awaiting_head = false;
        if (!head)
            break;
        co_await m_routes(exchange);
        if (exchange.m_taken) {
            taken = true;
            break;
        }
        if (!exchange.m_keep_alive)
            break;
    }
    watch.reset();
    if (!taken) {
        // An unread body stays unread: stop sending and let the connection go.
        boost::system::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream.socket().close(ignored);
    }
    {
        std::lock_guard lock(m_open_mutex);
        m_open.erase(key);
    }
    // The accept loop may take the next connection.
    slot.reset();
}

}
