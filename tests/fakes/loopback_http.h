// A small HTTP/1.1 server on 127.0.0.1 for tests of outside fetches: fixed answers by path and
// query, sent with a length or chunked, plain or gzip-compressed, with extra headers (a redirect's
// Location), or silence (the connection is accepted and never answered); every request recorded
// with its method and announced body.
// Over TLS it serves a certificate for 127.0.0.1 and localhost signed by a throwaway CA, whose file
// a client is given (curl takes it from CURL_CA_BUNDLE).
#pragma once

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ampora::fakes {

// Runs an accept loop on a thread of its own and serves one request per connection: it reads the
// head and the announced body, records the request, chooses an answer, writes it and closes. Plain
// and TLS connections share that path through templates. The test's thread sets answers and reads
// requests while the server's thread uses them, so the mutex guards the answers, the responder and
// the record. Answers have to be set before the client asks, since a request is matched once, on
// arrival.
class LoopbackHttp {
public:
    enum class Framing { Length, Chunked };
    enum class Encoding { Identity, Gzip };

    struct Answer {
        int status = 200;
        std::string body;
        // Sent as given: another status still says "OK" unless the reason is set with it.
        std::string reason = "OK";
        // Accept the request and never answer it.
        bool silent = false;
        Framing framing = Framing::Length;
        // Gzip sends the body compressed with "Content-Encoding: gzip".
        Encoding encoding = Encoding::Identity;
        // Written as given, ahead of the headers the server adds itself.
        std::vector<std::pair<std::string, std::string>> headers;
        // Send the whole reply this many bytes at a time, one step a second (a slow-loris answer); 0 sends it at once.
        size_t drip_bytes = 0;
    };

    // The path is the whole request target with its query, and header names are in lower case.
    struct Seen {
        std::string path;
        std::map<std::string, std::string> headers;
        std::string method;
        // What a Content-Length announced (a form's fields, say).
        std::string body;
    };

    enum class Transport { Plain, Tls };

    // Port 0 lets the system pick a free port, so several servers can run side by side.
    explicit LoopbackHttp(Transport transport = Transport::Plain)
        : m_acceptor(m_io, { boost::asio::ip::make_address("127.0.0.1"), 0 })
        , m_transport(transport)
    {
        // Done before the thread starts, so the TLS context is complete before any handshake uses
        // it.
        if (transport == Transport::Tls)
            make_certificates();
        // Queued before run(), which would return at once if it had no work.
        accept();
        m_thread = std::thread([this] { m_io.run(); });
    }

    ~LoopbackHttp()
    {
        // Posted so that the sockets are closed on the thread that uses them. stop() ends run()
        // even with reads or drip timers pending, and the join keeps the members alive until the
        // thread is done.
        boost::asio::post(m_io, [this] {
            m_acceptor.close();
            for (auto& close : m_held)
                close();
            m_io.stop();
        });
        m_thread.join();
        if (!m_certificates.empty())
            std::filesystem::remove_all(m_certificates);
    }

    // The throwaway CA's certificate (TLS only).
    std::string ca_file() const { return (m_certificates / "ca.pem").string(); }

    uint16_t port() const { return m_acceptor.local_endpoint().port(); }
    std::string url(const std::string& path) const
    {
        return (m_transport == Transport::Tls ? "https" : "http") + std::string("://127.0.0.1:")
            + std::to_string(port()) + path;
    }

    // Answers a request from what it holds; nothing falls back to the fixed answers by path.
    using Responder = std::function<std::optional<Answer>(const Seen&)>;
    // An empty responder turns this off again. A responder runs on the server's thread, and its
    // answer wins over a fixed one; returning nothing leaves the fixed answer or the 404.
    void respond_with(Responder responder)
    {
        std::lock_guard lock(m_mutex);
        m_responder = std::move(responder);
    }

    // The path has to equal the whole request target, query and parameter order included. A second
    // answer for the same path replaces the first.
    void answer(const std::string& path, Answer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers[path] = std::move(answer);
    }

    // A copy in order of arrival. A request is recorded before its answer is written, so a client
    // that has its answer will find its request here.
    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    using Socket = boost::asio::ip::tcp::socket;
    using TlsStream = boost::asio::ssl::stream<Socket>;

    // A CA and a server certificate it signed, made with the openssl program.
    void make_certificates()
    {
        // Process id and port keep the folders of servers running at the same time apart.
        m_certificates = std::filesystem::temp_directory_path()
            / ("ampora-loopback-tls-" + std::to_string(::getpid()) + "-" + std::to_string(port()));
        std::filesystem::create_directories(m_certificates);
        std::string at = m_certificates.string();
        // The && chain stops at the first failing command and hands its status to the check below.
        // -nodes leaves the keys without a passphrase, and the extension file adds the names a
        // client matches the address against.
        std::string script = "cd '" + at + "' && "
            + "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
              "-subj '/CN=Ampora loopback test CA' -keyout ca.key -out ca.pem && "
              "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=127.0.0.1' "
              "-keyout server.key -out server.csr && "
              "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > server.ext && "
              "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
              "-extfile server.ext -out server.pem";
        if (std::system(("(" + script + ") >/dev/null 2>&1").c_str()) != 0)
            throw std::runtime_error("openssl could not make the loopback certificates");
        m_tls.use_certificate_chain_file(at + "/server.pem");
        m_tls.use_private_key_file(at + "/server.key", boost::asio::ssl::context::pem);
    }

    void accept()
    {
        m_acceptor.async_accept([this](boost::system::error_code error, Socket socket) {
            // Closing the acceptor in the destructor ends the loop here.
            if (error)
                return;
            if (m_transport == Transport::Plain) {
                serve(std::make_shared<Socket>(std::move(socket)));
            } else {
                auto stream = std::make_shared<TlsStream>(std::move(socket), m_tls);
                // The handler holds the stream, so a failed handshake releases it and closes the
                // connection without recording a request.
                stream->async_handshake(
                    boost::asio::ssl::stream_base::server, [this, stream](boost::system::error_code handshake) {
                        if (!handshake)
                            serve(stream);
                    });
            }
            // The next connection is awaited without waiting for this one's answer, so a silent or
            // dripping answer does not hold up others.
            accept();
        });
    }

    // These overloads let the templates below close either kind of connection; the TLS one closes
    // the socket beneath the stream.
    static void close(Socket& socket) { socket.close(); }
    static void close(TlsStream& stream) { stream.lowest_layer().close(); }

    template<typename Stream>
    void serve(std::shared_ptr<Stream> socket)
    {
        auto buffer = std::make_shared<std::string>();
        // The read may run past the blank line. head_size ends just behind that line, and whatever
        // follows in the buffer is the start of the body.
        boost::asio::async_read_until(*socket, boost::asio::dynamic_buffer(*buffer), "\r\n\r\n",
            [this, socket, buffer](boost::system::error_code error, size_t head_size) {
                if (error)
                    return;
                Seen request = parse(buffer->substr(0, head_size));
                size_t announced = 0;
                if (auto length = request.headers.find("content-length"); length != request.headers.end())
                    announced = std::stoul(length->second);
                // With a head of 200 bytes, 50 announced and 230 in the buffer, 30 are held and 20
                // more are read. Without a Content-Length nothing is announced and the body stays
                // empty.
                size_t held = buffer->size() - head_size;
                if (announced > held) {
                    boost::asio::async_read(*socket, boost::asio::dynamic_buffer(*buffer),
                        boost::asio::transfer_exactly(announced - held),
                        [this, socket, buffer, head_size, announced, request](
                            boost::system::error_code error, size_t) mutable {
                            if (error)
                                return;
                            request.body = buffer->substr(head_size, announced);
                            respond(socket, std::move(request));
                        });
                    return;
                }
                request.body = buffer->substr(head_size, announced);
                respond(socket, std::move(request));
            });
    }

    template<typename Stream>
    void respond(std::shared_ptr<Stream> socket, Seen request)
    {
        // Stands when neither a fixed answer nor the responder has one.
        Answer answer { 404, "", "Not Found" };
        Responder responder;
        {
            std::lock_guard lock(m_mutex);
            m_seen.push_back(request);
            if (auto it = m_answers.find(request.path); it != m_answers.end())
                answer = it->second;
            // Copied under the lock but called after its release, so a responder may itself call
            // seen() or answer() without deadlock.
            responder = m_responder;
        }
        if (responder) {
            if (auto made = responder(request))
                answer = std::move(*made);
        }
        if (answer.silent) {
            // The stored closure keeps the socket alive; without it the last reference would go
            // and the client would see the connection close instead of silence.
            m_held.push_back([socket] { close(*socket); });
            return;
        }
        if (answer.drip_bytes > 0) {
            // Lets the destructor close a reply that is still being sent.
            m_held.push_back([socket] { close(*socket); });
            drip(socket, std::make_shared<std::string>(render(answer)), 0, answer.drip_bytes);
            return;
        }
        // async_write only refers to the bytes, so the handler keeps the reply alive until the
        // write is done.
        auto reply = std::make_shared<std::string>(render(answer));
        boost::asio::async_write(*socket, boost::asio::buffer(*reply),
            [socket, reply](boost::system::error_code, size_t) { close(*socket); });
    }

    template<typename Stream>
    void drip(std::shared_ptr<Stream> socket, std::shared_ptr<std::string> reply, size_t at, size_t step)
    {
        if (at >= reply->size())
            return close(*socket);
        // A reply of 25 bytes at step 10 goes out as 10, 10 and 5 bytes a second apart, and the
        // connection closes a second after the last. The head is dripped along with the body.
        boost::asio::async_write(*socket, boost::asio::buffer(reply->data() + at, std::min(step, reply->size() - at)),
            [this, socket, reply, at, step](boost::system::error_code error, size_t) {
                if (error)
                    return;
                // The handler holds its own timer, because destroying the timer would cancel the
                // wait.
                auto timer = std::make_shared<boost::asio::steady_timer>(m_io, std::chrono::seconds(1));
                timer->async_wait([this, socket, reply, at, step, timer](boost::system::error_code waited) {
                    if (!waited)
                        drip(socket, reply, at + step, step);
                });
            });
    }

    static std::string gzip(const std::string& body)
    {
        z_stream stream {};
        // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own; 15 is
        // the largest window.
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
        // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can take
        // the whole body; the string is then cut to what was written.
        std::string out(deflateBound(&stream, body.size()) + 64, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
        stream.avail_in = static_cast<uInt>(body.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
    }

    static std::string render(const Answer& answer)
    {
        // Compressed first, so the length or the chunk sizes count the bytes actually sent.
        std::string body = answer.encoding == Encoding::Gzip ? gzip(answer.body) : answer.body;
        std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + answer.reason + "\r\n";
        for (const auto& [name, value] : answer.headers)
            head += name + ": " + value + "\r\n";
        if (answer.encoding == Encoding::Gzip)
            head += "Content-Encoding: gzip\r\n";
        // Tells the client not to reuse the connection, which serves a single request.
        head += "Connection: close\r\n";
        if (answer.framing == Framing::Length)
            return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        head += "Transfer-Encoding: chunked\r\n\r\n";
        constexpr size_t chunk = 16 * 1024;
        char size[32];
        // Sizes are written in hexadecimal: 40000 bytes go out as chunks of 4000, 4000 and 1c40.
        // An empty body sends only the closing zero chunk.
        for (size_t at = 0; at < body.size(); at += chunk) {
            size_t part = std::min(chunk, body.size() - at);
            std::snprintf(size, sizeof size, "%zx\r\n", part);
            head += size;
            head.append(body, at, part);
            head += "\r\n";
        }
        return head + "0\r\n\r\n";
    }

    static Seen parse(const std::string& head)
    {
        Seen request;
        size_t line_end = head.find("\r\n");
        std::string line = head.substr(0, line_end);
        // In "GET /api?x=1 HTTP/1.1" the spaces are at 3 and 12, which leaves the 8 characters of
        // the target between them.
        size_t first = line.find(' ');
        request.method = line.substr(0, first);
        size_t second = line.find(' ', first + 1);
        request.path = line.substr(first + 1, second - first - 1);
        size_t at = line_end + 2;
        while (at < head.size()) {
            size_t end = head.find("\r\n", at);
            std::string header = head.substr(at, end - at);
            at = end + 2;
            size_t colon = header.find(':');
            // The blank line ending the head arrives here as an empty header and is skipped.
            if (colon == std::string::npos)
                continue;
            std::string name = header.substr(0, colon);
            // HTTP header names ignore case; lowering them lets serve() find "content-length"
            // however the client wrote it. A repeated header keeps its last value.
            for (auto& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            request.headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
        }
        return request;
    }

    // Declared first so that it is destroyed last, after the acceptor and the held sockets that
    // depend on it.
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    Responder m_responder;
    std::vector<Seen> m_seen;
    // Touched only on the server's thread, the destructor's posted closing included, so it needs
    // no lock.
    std::vector<std::function<void()>> m_held;
    Transport m_transport;
    boost::asio::ssl::context m_tls { boost::asio::ssl::context::tls_server };
    std::filesystem::path m_certificates;
};

}
