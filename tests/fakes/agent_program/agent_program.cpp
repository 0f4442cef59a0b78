// A stand-in for an agent program (installed under the name "claude" or "codex"): it answers
// --version, plays the scenario file "<argv0>.scenario.N" of its N-th start line by line, and
// records what it was given in "<argv0>.record.N".
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::string program_path;
std::FILE* record = nullptr;

void note(const std::string& line)
{
    std::fprintf(record, "%s\n", line.c_str());
    std::fflush(record);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The start number: one more than the last, kept beside the program under a lock, so that
// starts running at once get numbers of their own.
int next_start()
{
    std::string counter = program_path + ".count";
    int fd = ::open(counter.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ::flock(fd, LOCK_EX);
    int count = std::atoi(read_file(counter).c_str()) + 1;
    std::ofstream(counter) << count;
    ::close(fd);
    return count;
}

void write_all(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// One line of standard input within `ms` milliseconds; "eof" or "timeout" otherwise.
std::string read_line(int ms, bool& ok)
{
    static std::string pending;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (true) {
        if (auto lf = pending.find('\n'); lf != std::string::npos) {
            std::string line = pending.substr(0, lf);
            pending.erase(0, lf + 1);
            ok = true;
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ok = false;
            return "timeout";
        }
        pollfd in { 0, POLLIN, 0 };
        if (::poll(&in, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[65536];
        ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            ok = false;
            return "eof";
        }
        pending.append(buffer, static_cast<size_t>(n));
    }
}

void record_start(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        note(std::string("argv ") + argv[i]);
    for (char** entry = environ; *entry; ++entry)
        note(std::string("env ") + *entry);
    note("cwd " + std::filesystem::current_path().string());
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        auto target = std::filesystem::read_symlink(fd.path(), error);
        note("fd " + fd.path().filename().string() + " " + target.string());
    }
}

// The text of the first string member `name` in a JSON text, crudely: enough for the server file
// the host writes ({"mcpServers":{"pellam":{"url":...,"headers":{"Authorization":...}}}}).
std::string string_member(const std::string& json, const std::string& name)
{
    auto at = json.find("\"" + name + "\":\"");
    if (at == std::string::npos)
        return {};
    at += name.size() + 4;
    return json.substr(at, json.find('"', at) - at);
}

// POSTs `body` to the tool endpoint named in the server file, as an agent program does, and
// records the answer's status line and body.
void call_endpoint(const std::string& server_file, const std::string& body)
{
    std::string config = read_file(server_file);
    std::string url = string_member(config, "url");
    std::string authorization = string_member(config, "Authorization");
    // "http://127.0.0.1:<port><path>"
    std::string rest = url.substr(std::strlen("http://127.0.0.1:"));
    std::string path = rest.substr(rest.find('/'));
    int port = std::atoi(rest.c_str());
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        note("endpoint unreachable");
        ::close(fd);
        return;
    }
    write_all(fd,
        "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nAuthorization: " + authorization
            + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n" + body);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    note("endpoint " + answer.substr(0, answer.find("\r\n")));
    auto blank = answer.find("\r\n\r\n");
    note("endpoint-body " + (blank == std::string::npos ? std::string() : answer.substr(blank + 4)));
}

// Runs a command line through the shell, as an agent program runs a helper, and records each line
// it printed and its exit status.
void run_command(const std::string& command)
{
    std::FILE* out = ::popen((command + " 2>&1").c_str(), "r");
    if (!out) {
        note("run-failed");
        return;
    }
    char buffer[4096];
    std::string printed;
    while (std::fgets(buffer, sizeof buffer, out))
        printed += buffer;
    int status = ::pclose(out);
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);)
        note("run-out " + line);
    note("run-exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128));
}

void read_key(int fd)
{
    std::string key;
    char c;
    while (::read(fd, &c, 1) == 1)
        key += c;
    note("key " + key);
}

}

int main(int argc, char** argv)
{
    program_path = argv[0];
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::string version = read_file(program_path + ".version");
            std::printf("%s\n", version.empty() ? "2.1.400 (Claude Code)" : version.c_str());
            return 0;
        }
    }
    int start = next_start();
    record = std::fopen((program_path + ".record." + std::to_string(start)).c_str(), "w");
    if (!record)
        return 70;
    record_start(argc, argv);

    std::ifstream scenario(program_path + ".scenario." + std::to_string(start));
    std::string line;
    while (std::getline(scenario, line)) {
        auto space = line.find(' ');
        std::string command = line.substr(0, space);
        std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (command == "say") {
            write_all(1, rest + "\n");
        } else if (command == "stderr") {
            write_all(2, rest + "\n");
        } else if (command == "expect") {
            bool ok = false;
            std::string got = read_line(std::atoi(rest.c_str()), ok);
            note(ok ? "stdin " + got : "stdin-" + got);
        } else if (command == "drain") {
            bool ok = true;
            while (ok) {
                std::string got = read_line(60'000, ok);
                note(ok ? "stdin " + got : "stdin-" + got);
            }
        } else if (command == "invalid-utf8") {
            write_all(1, rest + " \xff\xfe!\n");
        } else if (command == "huge") {
            write_all(1, std::string(std::strtoull(rest.c_str(), nullptr, 10), 'x') + "\n");
        } else if (command == "partial") {
            write_all(1, rest);
        } else if (command == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(rest.c_str())));
        } else if (command == "hang") {
            while (true)
                ::pause();
        } else if (command == "exit") {
            return std::atoi(rest.c_str());
        } else if (command == "crash") {
            std::signal(SIGSEGV, SIG_DFL);
            ::raise(SIGSEGV);
        } else if (command == "close-input") {
            ::close(0);
        } else if (command == "ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (command == "grandchild") {
            // A descendant that outlives us in our process group, holding our output open.
            pid_t pid = ::fork();
            if (pid == 0) {
                while (true)
                    ::pause();
            }
            std::ofstream(rest) << pid;
        } else if (command == "detached-grandchild") {
            // A descendant in a session of its own, as agent programs start their commands, that
            // would outlive us: no signal to our group reaches it.
            pid_t pid = ::fork();
            if (pid == 0) {
                ::setsid();
                int null = ::open("/dev/null", O_RDWR);
                for (int stream : { 0, 1, 2 })
                    ::dup2(null, stream);
                while (true)
                    ::pause();
            }
            std::ofstream(rest) << pid;
        } else if (command == "require-argv") {
            // Refuses to run with any argument list but the one in "<argv0>.argv", one per line.
            std::ifstream wanted(program_path + ".argv");
            int i = 1;
            bool same = true;
            for (std::string argument; std::getline(wanted, argument); ++i)
                same = same && i < argc && argument == argv[i];
            if (!same || i != argc) {
                write_all(2, "unexpected arguments\n");
                return 64;
            }
        } else if (command == "call-endpoint") {
            // call-endpoint <server file> <JSON body>
            auto blank = rest.find(' ');
            call_endpoint(rest.substr(0, blank), rest.substr(blank + 1));
        } else if (command == "run") {
            // run <shell command line>
            run_command(rest);
        } else if (command == "key") {
            const char* fd = std::getenv("CLAUDE_CODE_API_KEY_FILE_DESCRIPTOR");
            read_key(fd ? std::atoi(fd) : std::atoi(rest.c_str()));
        }
    }
    return 0;
}
