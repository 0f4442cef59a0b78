// The data-proxy service on loopback: every path the client asks, answered from small fixtures in
// tests/fakes/data_proxy/ (their "{day}" replaced by the day served), under the base "/api".
#pragma once

#include "tests/fakes/loopback_http.h"

#include <fstream>
#include <sstream>
#include <string>

namespace ampora::fakes {

class DataProxy {
public:
    // Serves every fixture for `day`; a test changes single answers with answer().
    explicit DataProxy(const std::string& day, LoopbackHttp::Transport transport = LoopbackHttp::Transport::Plain)
        : m_http(transport)
    {
        serve_day(day);
    }

    // The base URL the client is given.
    std::string base() const { return m_http.url("/api"); }
    LoopbackHttp& http() { return m_http; }

    // `path` below the base, with its query ("entsoe/status", "agsi/snapshot?date=2026-01-05").
    void answer(const std::string& path, LoopbackHttp::Answer answer)
    {
        m_http.answer("/api/" + path, std::move(answer));
    }

    std::vector<LoopbackHttp::Seen> seen() const { return m_http.seen(); }

    // A fixture's text for `day`.
    static std::string fixture(const std::string& name, const std::string& day)
    {
        std::ifstream in(std::string(AMPORA_FAKES_DIR) + "/data_proxy/" + name + ".json", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string body = text.str();
        for (size_t at = body.find("{day}"); at != std::string::npos; at = body.find("{day}", at))
            body.replace(at, 5, day);
        return body;
    }

    void serve_day(const std::string& day)
    {
        const std::string dated = "?date=" + day;
        const std::string range = "?from=" + day + "&to=" + day;
        const std::string daily = dated + "&days=1&resolution=day";
        const std::pair<std::string, std::string> paths[] = {
            { "entsoe/status", "entsoe_status" },
            { "entsoe/table" + dated, "entsoe_table" },
            { "entsoe/board" + dated, "entsoe_board" },
            { "power/latest", "power_latest" },
            { "power/latest" + dated, "power_latest" },
            { "agsi/snapshot", "agsi_snapshot" },
            { "alsi/snapshot", "alsi_snapshot" },
            { "agsi/snapshot" + dated, "agsi_snapshot" },
            { "alsi/snapshot" + dated, "alsi_snapshot" },
            { "agsi/country/AT" + range, "agsi_country" },
            { "alsi/country/FR" + range, "alsi_country" },
            { "entsoe/zone/AT" + daily, "entsoe_zone" },
            { "entsoe/stack/AT" + daily, "entsoe_stack" },
            { "power/zone/AT" + dated, "power_zone" },
            { "power/country/AT" + dated, "power_country" },
        };
        for (const auto& [path, name] : paths)
            answer(path, { 200, fixture(name, day) });
    }

private:
    LoopbackHttp m_http;
};

}
