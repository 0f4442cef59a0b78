// The program as the page's end-to-end tests run it: the same start, transport and commands, plus
// one thing the program lacks without a desktop: lines on standard input that emit back-end events.
//   emit <event> [<JSON payload>]            to every page
//   emit-to <window> <event> [<JSON payload>] to the pages of one window
#include "app/run.h"
#include "app/startup_secrets.h"
#include "platform/json/json.h"

#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Lines of standard input, read with plain read(2): a thread blocked inside stdio would hold the
// stream lock that the program's exit flush waits for.
bool next_line(std::string& pending, std::string& line)
{
    for (;;) {
        if (auto end = pending.find('\n'); end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        char chunk[4096];
        ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        pending.append(chunk, static_cast<size_t>(got));
    }
}

void serve_commands(ampora::shell::Application& app)
{
    std::string pending, line;
    while (next_line(pending, line)) {
        std::istringstream words(line);
        std::string verb, window, event;
        words >> verb;
        if (verb == "emit-to")
            words >> window;
        words >> event;
        std::string rest;
        std::getline(words, rest);
        if ((verb != "emit" && verb != "emit-to") || event.empty()) {
            std::cerr << "page_host: unknown line: " << line << '\n';
            continue;
        }
        bool blank = rest.find_first_not_of(' ') == std::string::npos;
        ampora::Result<ampora::json::Value> payload = blank ? ampora::json::Value() : ampora::json::read(rest);
        if (!payload) {
            std::cerr << "page_host: bad payload: " << payload.error().message << '\n';
            continue;
        }
        if (window.empty())
            app.emit(event, *payload);
        else
            app.emit_to(window, event, *payload);
    }
}

}

int main()
{
    quillon_lib::credentials::initialise_startup_secrets();
    quillon_lib::run([](ampora::shell::Application& app) { std::thread(serve_commands, std::ref(app)).detach(); });
}
