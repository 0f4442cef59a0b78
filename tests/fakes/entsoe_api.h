// The ENTSO-E Transparency Platform's REST API on loopback, for one day: each zone's load, generation
// and price request answered from the small XML fixtures in tests/fakes/entsoe/, every request recorded.
#pragma once

#include "companion/hourly.h"
#include "companion/zone_codes.h"
#include "tests/fakes/loopback_http.h"

#include <fstream>
#include <sstream>
#include <string>

namespace ampora::fakes {

class EntsoeApi {
public:
    enum class Document { Load, Generation, Prices };

    EntsoeApi(std::string token, std::chrono::sys_days day)
        : m_token(std::move(token))
    {
        const auto utc = companion::utc_day_window(day);
        const auto market = companion::market_day_window(day);
        m_begin = std::min(utc.begin, market.begin);
        m_end = std::max(utc.end, market.end);
    }

    std::string base() const { return m_http.url("/api"); }
    LoopbackHttp& http() { return m_http; }
    std::vector<LoopbackHttp::Seen> seen() const { return m_http.seen(); }

    // Answers one zone's request of that document.
    void answer(Document document, std::string_view zone, LoopbackHttp::Answer answer)
    {
        m_http.answer(path(document, *companion::eic_of(zone)), std::move(answer));
    }

    // The zone's three requests answered from the fixtures.
    void serve_zone(std::string_view zone)
    {
        const auto eic = std::string(*companion::eic_of(zone));
        answer(Document::Load, zone, { 200, fixture("load", eic) });
        answer(Document::Generation, zone, { 200, fixture("generation", eic) });
        answer(Document::Prices, zone, { 200, fixture("prices", eic) });
    }

    // A fixture's text with "{eic}", "{start}" and "{end}" filled in for the day served.
    std::string fixture(const std::string& name, const std::string& eic) const
    {
        std::ifstream in(std::string(AMPORA_FAKES_DIR) + "/entsoe/" + name + ".xml", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string body = text.str();
        const std::pair<std::string, std::string> fills[] = { { "{eic}", eic },
            { "{start}", companion::interval_stamp(m_begin) }, { "{end}", companion::interval_stamp(m_end) } };
        for (const auto& [mark, fill] : fills) {
            for (size_t at = body.find(mark); at != std::string::npos; at = body.find(mark, at))
                body.replace(at, mark.size(), fill);
        }
        return body;
    }

private:
    std::string path(Document document, std::string_view eic) const
    {
        const std::string domain(eic);
        std::string query;
        switch (document) {
        case Document::Load:
            query = "documentType=A65&processType=A16&outBiddingZone_Domain=" + domain;
            break;
        case Document::Generation:
            query = "documentType=A75&processType=A16&in_Domain=" + domain;
            break;
        case Document::Prices:
            query = "documentType=A44&in_Domain=" + domain + "&out_Domain=" + domain;
            break;
        }
        return "/api?securityToken=" + m_token + "&" + query + "&periodStart=" + companion::period_stamp(m_begin)
            + "&periodEnd=" + companion::period_stamp(m_end);
    }

    std::string m_token;
    companion::Hour m_begin;
    companion::Hour m_end;
    LoopbackHttp m_http;
};

}
