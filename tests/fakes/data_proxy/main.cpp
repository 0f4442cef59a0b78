// The data-proxy fake as a program of its own, for tests that start the real program from outside
// (the page's end-to-end tests): it prints one JSON line with the setting to give the program, then
// serves until its standard input closes. It serves over TLS, so the addresses the captures keep are
// https ones as the page requires. Lines on its input take the service down and up again: while
// down, the latest feeds (the paths without a day) answer 503.
//
//   fake_data_proxy [--down] <day>...   every fixture of each day; the latest feeds report the last
//   {"AMPORA_PROXY_BASE":"https://127.0.0.1:.../api","CURL_CA_BUNDLE":"<the throwaway CA's file>"}
//   input: "down" | "up", each told back on the output once in effect
#include "tests/fakes/data_proxy.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

bool is_day(const std::string& text) { return text.size() == 10 && text[4] == '-' && text[7] == '-'; }

void take_down(ampora::fakes::DataProxy& proxy)
{
    for (const char* path : { "entsoe/status", "power/latest", "agsi/snapshot", "alsi/snapshot" })
        proxy.answer(path, { 503, "The service is down for maintenance.", "Service Unavailable" });
}

}

int main(int argc, char** argv)
{
    std::vector<std::string> days(argv + 1, argv + argc);
    bool down = !days.empty() && days.front() == "--down";
    if (down)
        days.erase(days.begin());
    if (days.empty() || !std::ranges::all_of(days, is_day)) {
        std::fprintf(stderr, "usage: fake_data_proxy [--down] <YYYY-MM-DD>...\n");
        return 2;
    }
    ampora::fakes::DataProxy proxy(days.front(), ampora::fakes::LoopbackHttp::Transport::Tls);
    for (size_t at = 1; at < days.size(); ++at)
        proxy.serve_day(days[at]);
    if (down)
        take_down(proxy);
    std::cout << R"({"AMPORA_PROXY_BASE":")" << proxy.base() << R"(","CURL_CA_BUNDLE":")" << proxy.http().ca_file()
              << "\"}" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "down")
            take_down(proxy);
        else if (line == "up")
            proxy.serve_day(days.back());
        else
            continue;
        // Told back once in effect, so a test waits for it before going on.
        std::cout << line << std::endl;
    }
    return 0;
}
