// The real program started headless for end-to-end tests: its own data folders, the address line
// it prints, and commands posted to it as the page would.
#pragma once

#include "platform/json/json.h"
#include "platform/process/child.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ampora::testing {

struct CommandReply {
    // 200 with a JSON body, or a 4xx/5xx status with the error text.
    int status = 0;
    std::string body;

    json::Value json() const;
};

class RunningProgram {
public:
    // Starts AMPORA_PROGRAM with AMPORA_HEADLESS=1, AMPORA_PORT=0 and HOME and the XDG folders in
    // `home`, plus `extra_environment` ("NAME=value"); waits for its address line.
    RunningProgram(std::filesystem::path home, std::vector<std::string> extra_environment = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // POST /invoke/<command> with the JSON object as body.
    CommandReply invoke(const std::string& command, const json::Value& arguments = json::Value::object()) const;
    // POST /invoke/<command> with raw bytes (application/octet-stream) and extra headers.
    CommandReply invoke_bytes(const std::string& command, std::string bytes,
        const std::vector<std::pair<std::string, std::string>>& headers = {}) const;

    // $XDG_DATA_HOME of the program.
    std::filesystem::path data_home() const { return m_home / ".local/share"; }
    uint16_t port() const { return m_port; }

private:
    CommandReply post(const std::string& command, const std::string& content_type, std::string body,
        const std::vector<std::pair<std::string, std::string>>& headers) const;

    std::filesystem::path m_home;
    std::optional<process::Child> m_child;
    uint16_t m_port = 0;
    std::string m_token;
};

}
