// Starts the real program headless in a private data folder and talks to it over loopback.
#pragma once

#include "tests/support/http_client.h"

#include <filesystem>
#include <map>
#include <string>
#include <sys/types.h>

namespace ampora::testing {

class RunningProgram {
public:
    // Starts AMPORA_PROGRAM with AMPORA_HEADLESS=1, AMPORA_PORT=0 and HOME/XDG folders under a
    // fresh temporary folder, plus `environment`; waits for the address line.
    explicit RunningProgram(std::map<std::string, std::string> environment = {});
    ~RunningProgram();

    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    uint16_t port() const { return m_port; }
    const std::string& token() const { return m_token; }
    const std::string& address_line() const { return m_address_line; }
    const std::filesystem::path& home() const { return m_home; }
    pid_t pid() const { return m_pid; }
    // Everything the program wrote to its standard output and error so far.
    std::string printed() const;
    // <XDG_DATA_HOME>/com.tarnell.ampora
    std::filesystem::path app_data() const;

    // POST /invoke/<command> with the arguments as a JSON object body.
    HttpReply invoke(const std::string& command, const json::Value& arguments = json::Value::object(),
        std::map<std::string, std::string> headers = {}) const
    {
        return invoke_text(command, json::write(arguments), std::move(headers));
    }
    // The same with a body sent exactly as given.
    HttpReply invoke_text(
        const std::string& command, const std::string& body, std::map<std::string, std::string> headers = {}) const;

    // POST /invoke/<command> with raw bytes (application/octet-stream) and extra headers.
    HttpReply invoke_bytes(
        const std::string& command, const std::string& bytes, std::map<std::string, std::string> headers = {}) const
    {
        headers.emplace("Content-Type", "application/octet-stream");
        return invoke_text(command, bytes, std::move(headers));
    }

    // Sends SIGTERM and waits for the program to end; answers its exit status.
    int stop();

private:
    pid_t m_pid = -1;
    uint16_t m_port = 0;
    std::string m_token;
    std::string m_address_line;
    std::filesystem::path m_home;
};

}
