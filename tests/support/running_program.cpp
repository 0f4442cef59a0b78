// Starting the program headless and talking to it over its loopback transport.
#include "support/running_program.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace ampora::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

json::Value CommandReply::json() const
{
    auto value = json::read(body);
    if (!value)
        throw std::runtime_error("reply is not JSON: " + body);
    return *value;
}

RunningProgram::RunningProgram(std::filesystem::path home, std::vector<std::string> extra_environment)
    : m_home(std::move(home))
{
    std::filesystem::create_directories(m_home);
    process::Launch launch;
    launch.program = AMPORA_PROGRAM;
    const char* path = std::getenv("PATH");
    launch.environment = { "AMPORA_HEADLESS=1", "AMPORA_PORT=0", "HOME=" + m_home.string(),
        "XDG_DATA_HOME=" + data_home().string(), "XDG_CACHE_HOME=" + (m_home / ".cache").string(),
        "XDG_CONFIG_HOME=" + (m_home / ".config").string(), std::string("PATH=") + (path ? path : "/usr/bin:/bin") };
    for (auto& line : extra_environment) {
        // A later line of the same name replaces the default.
        std::string name = line.substr(0, line.find('='));
        std::erase_if(launch.environment, [&](const std::string& existing) { return existing.starts_with(name + "="); });
        launch.environment.push_back(std::move(line));
    }
    launch.standard_output = process::Output::Collect;
    auto child = process::spawn(launch);
    if (!child)
        throw std::runtime_error("cannot start the program: " + child.error().message);
    m_child.emplace(std::move(*child));

    const std::string marker = "Ampora is running at http://127.0.0.1:";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_child->output().find('\n') == std::string::npos) {
        if (m_child->wait_for(std::chrono::milliseconds(20)))
            throw std::runtime_error("the program ended before it was ready: " + m_child->output());
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the program printed no address line");
    }
    std::string line = m_child->output().substr(0, m_child->output().find('\n'));
    if (!line.starts_with(marker))
        throw std::runtime_error("unexpected first line: " + line);
    std::string rest = line.substr(marker.size());
    m_port = static_cast<uint16_t>(std::stoi(rest.substr(0, rest.find('/'))));
    m_token = rest.substr(rest.find("#token=") + 7);
}

RunningProgram::~RunningProgram()
{
    if (!m_child)
        return;
    m_child->signal_group(SIGTERM);
    if (!m_child->wait_for(std::chrono::seconds(5))) {
        m_child->signal_group(SIGKILL);
        (void)m_child->wait_for(std::chrono::seconds(5));
    }
}

CommandReply RunningProgram::invoke(const std::string& command, const json::Value& arguments) const
{
    return post(command, "application/json", json::write(arguments), {});
}

CommandReply RunningProgram::invoke_bytes(
    const std::string& command, std::string bytes, const std::vector<std::pair<std::string, std::string>>& headers) const
{
    return post(command, "application/octet-stream", std::move(bytes), headers);
}

CommandReply RunningProgram::post(const std::string& command, const std::string& content_type, std::string body,
    const std::vector<std::pair<std::string, std::string>>& headers) const
{
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), m_port));
    http::request<http::string_body> request { http::verb::post, "/invoke/" + command, 11 };
    request.set(http::field::host, "127.0.0.1:" + std::to_string(m_port));
    request.set(http::field::authorization, "Bearer " + m_token);
    request.set(http::field::content_type, content_type);
    for (auto& [name, value] : headers)
        request.set(name, value);
    request.body() = std::move(body);
    request.prepare_payload();
    stream.expires_after(std::chrono::seconds(60));
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    beast::error_code ignored;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    return { static_cast<int>(response.result_int()), response.body() };
}

}
