// A small HTTP/1.1 server on 127.0.0.1 for tests of outside fetches: fixed answers by path, or
// silence (the connection is accepted and never answered), with every request recorded.
#pragma once

#include <boost/asio.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ampora::fakes {

class LoopbackHttp {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::string reason = "OK";
        // Accept the request and never answer it.
        bool silent = false;
    };

    struct Seen {
        std::string path;
        std::map<std::string, std::string> headers;
    };

    LoopbackHttp()
        : m_acceptor(m_io, { boost::asio::ip::make_address("127.0.0.1"), 0 })
    {
        accept();
        m_thread = std::thread([this] { m_io.run(); });
    }

    ~LoopbackHttp()
    {
        boost::asio::post(m_io, [this] {
            m_acceptor.close();
            for (auto& socket : m_held)
                socket->close();
            m_io.stop();
        });
        m_thread.join();
    }

    uint16_t port() const { return m_acceptor.local_endpoint().port(); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port()) + path; }

    void answer(const std::string& path, Answer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers[path] = std::move(answer);
    }

    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    using Socket = boost::asio::ip::tcp::socket;

    void accept()
    {
        m_acceptor.async_accept([this](boost::system::error_code error, Socket socket) {
            if (error)
                return;
            serve(std::make_shared<Socket>(std::move(socket)));
            accept();
        });
    }

    void serve(std::shared_ptr<Socket> socket)
    {
        auto buffer = std::make_shared<std::string>();
        boost::asio::async_read_until(*socket, boost::asio::dynamic_buffer(*buffer), "\r\n\r\n",
            [this, socket, buffer](boost::system::error_code error, size_t) {
                if (error)
                    return;
                Seen request = parse(*buffer);
                Answer answer { 404, "", "Not Found" };
                {
                    std::lock_guard lock(m_mutex);
                    m_seen.push_back(request);
                    if (auto it = m_answers.find(request.path); it != m_answers.end())
                        answer = it->second;
                }
                if (answer.silent) {
                    m_held.push_back(socket);
                    return;
                }
                auto reply = std::make_shared<std::string>("HTTP/1.1 " + std::to_string(answer.status) + " "
                    + answer.reason + "\r\nContent-Length: " + std::to_string(answer.body.size())
                    + "\r\nConnection: close\r\n\r\n" + answer.body);
                boost::asio::async_write(*socket, boost::asio::buffer(*reply),
                    [socket, reply](boost::system::error_code, size_t) { socket->close(); });
            });
    }

    static Seen parse(const std::string& head)
    {
        Seen request;
        size_t line_end = head.find("\r\n");
        std::string line = head.substr(0, line_end);
        size_t first = line.find(' ');
        size_t second = line.find(' ', first + 1);
        request.path = line.substr(first + 1, second - first - 1);
        size_t at = line_end + 2;
        while (at < head.size()) {
            size_t end = head.find("\r\n", at);
            std::string header = head.substr(at, end - at);
            at = end + 2;
            size_t colon = header.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = header.substr(0, colon);
            for (auto& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            request.headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
        }
        return request;
    }

    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    std::vector<Seen> m_seen;
    std::vector<std::shared_ptr<Socket>> m_held;
};

}
