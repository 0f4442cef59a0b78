// The ENTSO-E Transparency Platform's REST API on loopback answering every request of a day capture, for every
// zone and border, with a document the size of a real full-day answer: the figures of the fixtures in
// tests/fakes/entsoe/ written out point by point (curve A01) over the whole period asked, and every production
// type (B01 to B20) in the generation answer, each taking the fixture's generation series in turn. The figures
// are the fixtures', not any real day's.
#pragma once

#include "tests/fakes/loopback_http.h"

#include <pugixml.hpp>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace ampora::fakes {

// Runs a loopback server whose responder builds an answer from the request target alone. answer()
// splits the query, picks a fixture by documentType, fills its marks with the zone and period
// asked, then parses the text as XML, multiplies the generation series by production type and
// writes each period's points out in full before saving it as text. These steps are static and
// keep nothing between requests, so a test can also call answer() without going through the
// server.
class EntsoeFullDay {
public:
    EntsoeFullDay()
    {
        // The optional is always filled, so the server's fixed answers and its 404 are never used
        // here. The lambda captures nothing and runs on the server's thread.
        m_http.respond_with([](const LoopbackHttp::Seen& seen) { return std::optional(answer(seen.path)); });
    }

    std::string base() const { return m_http.url("/api"); }

    // The full-day document for one request target ("/api?securityToken=...&documentType=A65&...").
    static LoopbackHttp::Answer answer(const std::string& target)
    {
        const auto query = parameters(target);
        // A parameter left out reads as an empty string, so a request without a documentType ends
        // in the 400 below.
        const auto value = [&](const std::string& name) {
            auto found = query.find(name);
            return found == query.end() ? std::string() : found->second;
        };
        static const std::map<std::string, std::string> fixtures { { "A65", "load" }, { "A75", "generation" },
            { "A44", "prices" }, { "A11", "flows" } };
        auto fixture = fixtures.find(value("documentType"));
        if (fixture == fixtures.end())
            return { 400, "", "Bad Request" };
        // Only these two parameters are read for the code, so the answer for a border carries the
        // in_Domain side alone.
        const std::string eic
            = !value("outBiddingZone_Domain").empty() ? value("outBiddingZone_Domain") : value("in_Domain");
        const std::string start = interval_stamp(value("periodStart"));
        const std::string end = interval_stamp(value("periodEnd"));
        std::string text = read_fixture(fixture->second);
        // The day marks get the same stamps as the period marks: the fixture's day becomes
        // whatever period was asked.
        const std::pair<std::string, std::string> fills[] = { { "{eic}", eic }, { "{start}", start }, { "{end}", end },
            { "{day_start}", start }, { "{day_end}", end } };
        for (const auto& [mark, fill] : fills) {
            // The search resumes behind the text just filled in, so a value is never searched for
            // marks itself.
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + fill.size()))
                text.replace(at, mark.size(), fill);
        }
        pugi::xml_document document;
        document.load_string(text.c_str());
        // With its default options pugixml drops the XML declaration and comments when parsing, so
        // the first child is the root element; save() writes a declaration again.
        pugi::xml_node root = document.first_child();
        // The copies are made first so that the loop below writes out their points too.
        if (fixture->second == "generation")
            every_production_type(root);
        for (pugi::xml_node series : root.children("TimeSeries"))
            write_out(series);
        std::ostringstream out;
        document.save(out, "  ");
        return { 200, out.str() };
    }

private:
    static std::map<std::string, std::string> parameters(const std::string& target)
    {
        std::map<std::string, std::string> query;
        size_t at = target.find('?');
        // `at` stands on the '?' or '&' before the next pair. For "/api?a=1&b=2" it is 4 and
        // `next` is 8, which cuts out the 3 characters "a=1". A part without '=' is skipped, a
        // repeated name keeps its last value, and percent escapes stay as sent.
        while (at != std::string::npos) {
            const size_t next = target.find('&', at + 1);
            const std::string pair = target.substr(at + 1, next == std::string::npos ? next : next - at - 1);
            const size_t equals = pair.find('=');
            if (equals != std::string::npos)
                query[pair.substr(0, equals)] = pair.substr(equals + 1);
            at = next;
        }
        return query;
    }

    // "202603010000" as "2026-03-01T00:00Z".
    static std::string interval_stamp(const std::string& period)
    {
        // Anything that is not twelve characters long, an empty value included, passes through
        // unchanged.
        if (period.size() != 12)
            return period;
        return period.substr(0, 4) + "-" + period.substr(4, 2) + "-" + period.substr(6, 2) + "T" + period.substr(8, 2)
            + ":" + period.substr(10, 2) + "Z";
    }

    static std::string read_fixture(const std::string& name)
    {
        std::ifstream in(std::string(AMPORA_FAKES_DIR) + "/entsoe/" + name + ".xml", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Minutes since 1970-01-01T00:00Z. Going through calendar days keeps differences right across
    // a month's end: from 2026-02-28T23:00Z to 2026-03-01T23:00Z is 1440.
    static int minutes_of(std::string_view stamp)
    {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0;
        std::sscanf(std::string(stamp).c_str(), "%d-%d-%dT%d:%dZ", &year, &month, &day, &hour, &minute);
        const auto days = std::chrono::sys_days(std::chrono::year(year) / month / day).time_since_epoch().count();
        return int(days) * 24 * 60 + hour * 60 + minute;
    }

    // The generation series of the zone (not its consumption) once for each production type, in turn.
    static void every_production_type(pugi::xml_node root)
    {
        // Collected before anything is appended, since a loop over the root's children would
        // otherwise reach the new copies as well.
        std::vector<pugi::xml_node> produced;
        for (pugi::xml_node series : root.children("TimeSeries"))
            if (series.child("inBiddingZone_Domain.mRID"))
                produced.push_back(series);
        if (produced.empty())
            return;
        for (int type = 1; type <= 20; ++type) {
            char code[8];
            std::snprintf(code, sizeof code, "B%02d", type);
            // With two series B01 takes the second, B02 the first, B03 the second again.
            pugi::xml_node copy = root.append_copy(produced[size_t(type) % produced.size()]);
            copy.child("MktPSRType").child("psrType").text().set(code);
        }
        // The originals go last because the copies are made from them; only the B01 to B20 copies
        // of the produced series remain.
        for (pugi::xml_node series : produced)
            root.remove_child(series);
    }

    // An A03 curve's points, each holding until the next, written out at every position of the period.
    static void write_out(pugi::xml_node series)
    {
        series.child("curveType").text().set("A01");
        for (pugi::xml_node period : series.children("Period")) {
            const std::string resolution = period.child("resolution").text().as_string();
            // Any resolution other than these two counts as an hour.
            const int step = resolution == "PT15M" ? 15 : resolution == "PT30M" ? 30 : 60;
            const pugi::xml_node interval = period.child("timeInterval");
            // A 24-hour interval gives 96 slots at PT15M and 24 at an hour; a 23-hour one gives 92
            // and 23.
            const int slots = (minutes_of(interval.child("end").text().as_string())
                                  - minutes_of(interval.child("start").text().as_string()))
                / step;
            std::map<int, std::pair<std::string, std::string>> given;
            // Each turn takes the first Point left and removes it, which ends the loop. The map
            // sorts the points by position, and a repeated position keeps its last figure.
            while (pugi::xml_node point = period.child("Point")) {
                // The figure is whatever element follows the position; its name is kept, so series
                // with differently named figures share this code.
                pugi::xml_node figure = point.child("position").next_sibling();
                given[point.child("position").text().as_int()] = { figure.name(), figure.text().as_string() };
                period.remove_child(point);
            }
            if (given.empty())
                continue;
            // With points at 1 and 5 and 8 slots, positions 1 to 4 repeat the first figure and 5
            // to 8 the second. Positions before the first given point take that point's figure.
            auto held = given.begin();
            for (int position = 1; position <= slots; ++position) {
                if (auto next = std::next(held); next != given.end() && next->first <= position)
                    held = next;
                pugi::xml_node point = period.append_child("Point");
                point.append_child("position").text().set(position);
                point.append_child(held->second.first.c_str()).text().set(held->second.second.c_str());
            }
        }
    }

    LoopbackHttp m_http;
};

}
