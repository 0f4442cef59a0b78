// Running the program under test.
#include "tests/support/running_program.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ampora::testing {

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void remove_folder(const fs::path& folder)
{
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}

RunningProgram::RunningProgram(std::map<std::string, std::string> environment)
{
    char pattern[] = "/tmp/ampora-program-XXXXXX";
    m_home = ::mkdtemp(pattern);
    std::map<std::string, std::string> values;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        auto equals = text.find('=');
        if (equals != std::string::npos)
            values[text.substr(0, equals)] = text.substr(equals + 1);
    }
    values["HOME"] = m_home.string();
    values["XDG_DATA_HOME"] = (m_home / "data").string();
    values["XDG_CACHE_HOME"] = (m_home / "cache").string();
    values["XDG_CONFIG_HOME"] = (m_home / "config").string();
    values["AMPORA_HEADLESS"] = "1";
    values["AMPORA_PORT"] = "0";
    for (auto& [name, value] : environment)
        values[name] = value;
    std::vector<std::string> texts;
    for (auto& [name, value] : values)
        texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& text : texts)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    // Standard output and error go to files, so a test can read everything the program printed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (m_home / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (m_home / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* argv[] = { AMPORA_PROGRAM, nullptr };
    int spawned = posix_spawn(&m_pid, AMPORA_PROGRAM, &actions, nullptr, const_cast<char* const*>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        remove_folder(m_home);
        throw std::runtime_error("could not start the program");
    }

    // Waits for the address line, giving the program ten seconds.
    for (int waited = 0; waited < 10'000; waited += 20) {
        int status = 0;
        bool ended = ::waitpid(m_pid, &status, WNOHANG) == m_pid;
        std::string out = read_text(m_home / "stdout.txt");
        if (auto end = out.find('\n'); end != std::string::npos || ended) {
            m_address_line = out.substr(0, end);
            if (ended)
                m_pid = -1;
            break;
        }
        ::usleep(20'000);
    }
    constexpr std::string_view prefix = "Ampora is running at http://127.0.0.1:";
    if (!m_address_line.starts_with(prefix)) {
        // The destructor does not run for a constructor that throws: a program still running without its
        // address line is stopped here, and the folder of its home removed, as the destructor would.
        std::string problem = "unexpected first line: " + m_address_line + "\n" + read_text(m_home / "stderr.txt");
        stop();
        remove_folder(m_home);
        throw std::runtime_error(problem);
    }
    auto rest = m_address_line.substr(prefix.size());
    m_port = static_cast<uint16_t>(std::stoi(rest.substr(0, rest.find('/'))));
    m_token = rest.substr(rest.find("#token=") + 7);
}

RunningProgram::~RunningProgram()
{
    stop();
    remove_folder(m_home);
}

std::string RunningProgram::printed() const
{
    return read_text(m_home / "stdout.txt") + read_text(m_home / "stderr.txt");
}

fs::path RunningProgram::app_data() const { return m_home / "data" / "com.tarnell.ampora"; }

HttpReply RunningProgram::invoke_text(
    const std::string& command, const std::string& body, std::map<std::string, std::string> headers) const
{
    return ampora::testing::invoke(m_port, m_token, command, body, std::move(headers));
}

int RunningProgram::stop()
{
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
}

}
