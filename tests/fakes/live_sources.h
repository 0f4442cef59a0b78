// The live day-ahead price service and the German platform's identity and data services on
// loopback over TLS, answering for one day from the fixtures in tests/fakes/live_sources/
// ("{day}", "{zone}", "{country}" and "{token}" filled in). Every request is recorded.
#pragma once

#include "tests/fakes/loopback_http.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace ampora::fakes {

inline std::string live_fixture(
    const std::string& name, std::initializer_list<std::pair<std::string, std::string>> fill)
{
    std::ifstream in(std::string(AMPORA_FAKES_DIR) + "/live_sources/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    for (const auto& [mark, value] : fill)
        for (size_t at = body.find(mark); at != std::string::npos; at = body.find(mark, at + value.size()))
            body.replace(at, mark.size(), value);
    return body;
}

// The live-price service: its latest summary, and the prices of a few zones for the day.
class LivePriceService {
public:
    explicit LivePriceService(const std::string& day, LoopbackHttp::Transport transport = LoopbackHttp::Transport::Tls)
        : m_http(transport)
    {
        m_http.answer("/api/v1/summary/latest", { 200, live_fixture("summary_latest.json", { { "{day}", day } }) });
        for (const char* zone : { "NO5", "DE-LU", "AT", "DK1" }) {
            std::string code = zone;
            m_http.answer("/api/v1/prices?zone=" + code + "&from=" + day + "&to=" + day,
                { 200,
                    live_fixture(
                        "prices.json", { { "{day}", day }, { "{zone}", code }, { "{country}", code.substr(0, 2) } }) });
        }
    }

    // Scheme and host, as the program's setting takes it.
    std::string base() const { return m_http.url(""); }
    LoopbackHttp& http() { return m_http; }

private:
    LoopbackHttp m_http;
};

// The identity service that signs a client in and the data service that answers every fuel's
// projection of the day with the same text.
class NetzServices {
public:
    NetzServices(
        const std::string& day, std::string token, LoopbackHttp::Transport transport = LoopbackHttp::Transport::Tls)
        : identity(transport)
        , data(transport)
    {
        identity.answer("/users/connect/token", { 200, live_fixture("token.json", { { "{token}", token } }) });
        std::string projection = live_fixture("projection.txt", { { "{day}", day } });
        for (const char* fuel : { "Solar", "Windonshore", "Windoffshore" })
            for (const char* product : { "betrieblich", "qualitaetsgesichert" })
                data.answer(std::string("/api/v1/data/onlinehochrechnung/") + fuel + "/" + product + "/" + day
                        + "T00:00:00/" + next_day(day) + "T00:00:00",
                    { 200, projection });
    }

    static std::string next_day(const std::string& day)
    {
        using namespace std::chrono;
        int y = 0;
        unsigned m = 0, d = 0;
        std::sscanf(day.c_str(), "%d-%u-%u", &y, &m, &d);
        year_month_day next { sys_days(year { y } / month { m } / d) + days(1) };
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(next.year()),
            static_cast<unsigned>(next.month()), static_cast<unsigned>(next.day()));
        return text;
    }

    LoopbackHttp identity;
    LoopbackHttp data;
};

// One file holding the throwaway CAs of several TLS fakes, for CURL_CA_BUNDLE.
inline void write_ca_bundle(const std::string& path, std::initializer_list<const LoopbackHttp*> services)
{
    std::ofstream out(path, std::ios::binary);
    for (const LoopbackHttp* service : services) {
        std::ifstream ca(service->ca_file(), std::ios::binary);
        out << ca.rdbuf();
    }
}

}
