// The ENTSO-E Transparency Platform's REST API on loopback, for one day: each zone's load, generation
// and price request and each border direction's flow request answered from the small XML fixtures in
// tests/fakes/entsoe/, every request recorded.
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
    enum class Document { Load, Generation, Prices, Flows };

    EntsoeApi(std::string token, std::chrono::sys_days day)
        : m_token(std::move(token))
    {
        const auto utc = companion::utc_day_window(day);
        const auto market = companion::market_day_window(day);
        m_begin = std::min(utc.begin, market.begin);
        m_end = std::max(utc.end, market.end);
        m_day_begin = utc.begin;
        m_day_end = utc.end;
    }

    std::string base() const { return m_http.url("/api"); }
    LoopbackHttp& http() { return m_http; }
    std::vector<LoopbackHttp::Seen> seen() const { return m_http.seen(); }

    // Answers one zone's request of that document; for flows, `zone` is where the power flows to.
    void answer(Document document, std::string_view zone, LoopbackHttp::Answer answer, std::string_view from = {})
    {
        const auto from_eic = from.empty() ? std::string_view() : *companion::eic_of(from);
        m_http.answer(path(document, *companion::eic_of(zone), from_eic), std::move(answer));
    }

    // The flows of a border both ways answered from the fixture: 900 MW in the first twelve UTC hours
    // of the day, 300 MW after them.
    void serve_border(std::string_view from, std::string_view to)
    {
        answer(Document::Flows, to, { 200, fixture("flows", std::string(*companion::eic_of(to))) }, from);
        answer(Document::Flows, from, { 200, fixture("flows", std::string(*companion::eic_of(from))) }, to);
    }

    // The zone's three requests answered from the fixtures.
    void serve_zone(std::string_view zone)
    {
        const auto eic = std::string(*companion::eic_of(zone));
        answer(Document::Load, zone, { 200, fixture("load", eic) });
        answer(Document::Generation, zone, { 200, fixture("generation", eic) });
        answer(Document::Prices, zone, { 200, fixture("prices", eic) });
    }

    // A fixture's text with "{eic}", "{start}" and "{end}" filled in for the day served ("{day_start}" and
    // "{day_end}" for its UTC day alone).
    std::string fixture(const std::string& name, const std::string& eic) const
    {
        std::ifstream in(std::string(AMPORA_FAKES_DIR) + "/entsoe/" + name + ".xml", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string body = text.str();
        const std::pair<std::string, std::string> fills[] = { { "{eic}", eic },
            { "{start}", companion::interval_stamp(m_begin) }, { "{end}", companion::interval_stamp(m_end) },
            { "{day_start}", companion::interval_stamp(m_day_begin) },
            { "{day_end}", companion::interval_stamp(m_day_end) } };
        for (const auto& [mark, fill] : fills) {
            for (size_t at = body.find(mark); at != std::string::npos; at = body.find(mark, at))
                body.replace(at, mark.size(), fill);
        }
        return body;
    }

private:
    std::string path(Document document, std::string_view eic, std::string_view from_eic) const
    {
        const std::string domain(eic);
        auto begin = m_begin;
        auto end = m_end;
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
        case Document::Flows:
            query = "documentType=A11&in_Domain=" + domain + "&out_Domain=" + std::string(from_eic);
            begin = m_day_begin;
            end = m_day_end;
            break;
        }
        return "/api?securityToken=" + m_token + "&" + query + "&periodStart=" + companion::period_stamp(begin)
            + "&periodEnd=" + companion::period_stamp(end);
    }

    std::string m_token;
    companion::Hour m_begin;
    companion::Hour m_end;
    companion::Hour m_day_begin;
    companion::Hour m_day_end;
    LoopbackHttp m_http;
};

}
