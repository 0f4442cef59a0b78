// Reading ENTSO-E XML answers with pugixml: curve types A01 and A03, 15-, 30- and 60-minute resolutions.
#include "companion/entsoe_document.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

namespace ampora::companion {

namespace {

// Turns one XML answer into series of intervals and refuses it at the first thing that cannot be
// placed. read_entsoe_document checks the raw text before parsing, then the nesting, then the
// root's name. Each TimeSeries goes to read_series, which settles the curve and the value element
// once and hands every Period to read_period. There slots_inside cuts the period to the asked
// window before storage is sized. Calls share no state, and an error from a lower level is passed
// up, so a partly read document is never returned.
constexpr int max_entsoe_depth = 16;

// The root counts as depth 1, so sixteen nested elements pass and a seventeenth refuses. Recursion
// ends at the first element past the limit, which bounds this walk's own stack whatever the input
// nests.
bool too_deep(const pugi::xml_node& node, int depth)
{
    if (depth > max_entsoe_depth) {
        return true;
    }
    for (const auto& child : node.children()) {
        if (child.type() == pugi::node_element && too_deep(child, depth + 1)) {
            return true;
        }
    }
    return false;
}

std::string child_text(const pugi::xml_node& node, const char* name) { return node.child(name).text().as_string(); }

// "2026-03-29T01:00Z" as the platform writes interval bounds.
Result<Minutes> parse_entsoe_time(std::string_view text)
{
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0;
    char zone = 0;
    // sscanf needs a terminated string, which a string_view does not promise.
    std::string owned(text);
    // Widths in sscanf are upper bounds and it never looks past the last field, so the length is
    // checked too: a time with seconds has 20 characters and is refused.
    if (text.size() != 17
        || std::sscanf(owned.c_str(), "%4u-%2u-%2uT%2u:%2u%c", &year, &month, &day, &hour, &minute, &zone) != 6
        || zone != 'Z' || hour > 23 || minute > 59) {
        return fail("The ENTSO-E answer has an unreadable time \"" + owned + "\".");
    }
    const std::chrono::year_month_day date { std::chrono::year(int(year)), std::chrono::month(month),
        std::chrono::day(day) };
    // Catches dates that fit the pattern but not the calendar, such as 30 February.
    if (!date.ok()) {
        return fail("The ENTSO-E answer has an unreadable time \"" + owned + "\".");
    }
    return Minutes(std::chrono::sys_days(date)) + std::chrono::hours(hour) + std::chrono::minutes(minute);
}

// A successful result is never zero, which matters because read_period and slots_inside divide by
// it.
Result<std::chrono::minutes> parse_resolution(std::string_view text)
{
    if (text == "PT15M") {
        return std::chrono::minutes(15);
    }
    if (text == "PT30M") {
        return std::chrono::minutes(30);
    }
    if (text == "PT60M" || text == "PT1H") {
        return std::chrono::minutes(60);
    }
    return fail("The ENTSO-E answer has an unsupported resolution \"" + std::string(text) + "\".");
}

// Points is A01, where a missing position is a gap. Blocks is A03, where a missing position
// repeats the value before it.
enum class Curve { Points, Blocks };

// The first and last slot (1-based) of a period that start inside the asked window; none when no slot does.
std::optional<std::pair<int64_t, int64_t>> slots_inside(
    Minutes start, std::chrono::minutes length, int64_t slots, const AskedWindow& asked)
{
    // Rounds up only for positive spans; the comparisons in the two lines below keep others away
    // from it.
    const auto ceil_slots
        = [&](std::chrono::minutes span) { return (span.count() + length.count() - 1) / length.count(); };
    // Slot 1 starts at the period's start. With hourly slots from 23:30 and a window from 00:00,
    // 30 minutes round up to one slot, so the first is slot 2, at 00:30.
    const int64_t first = asked.begin <= start ? 1 : ceil_slots(asked.begin - start) + 1;
    // The window's end is exclusive: with hourly slots, an end 90 or 120 minutes after the start
    // gives 2 both times. A slot need only start inside, so the last one may run past the end.
    const int64_t last = asked.end <= start ? 0 : std::min(slots, ceil_slots(asked.end - start));
    if (first > last) {
        return std::nullopt;
    }
    return std::pair { first, last };
}

// Works in two passes: points are placed by position, in whatever order they come, then the slots
// are walked in time order to fill or skip the empty ones.
Result<std::vector<Interval>> read_period(
    const pugi::xml_node& period, Curve curve, const char* value_name, const AskedWindow& asked)
{
    const auto interval = period.child("timeInterval");
    auto start = parse_entsoe_time(child_text(interval, "start"));
    auto end = parse_entsoe_time(child_text(interval, "end"));
    auto length = parse_resolution(child_text(period, "resolution"));
    if (!start || !end || !length) {
        return fail(!start ? start.error() : !end ? end.error() : length.error());
    }
    // After this the slot count is whole and at least one; a day of quarter hours gives 96.
    if (*end <= *start || (*end - *start) % *length != std::chrono::minutes(0)) {
        return fail("The ENTSO-E answer has a period that does not fit its resolution.");
    }
    const int64_t slots = (*end - *start) / *length;
    const auto inside = slots_inside(*start, *length, slots, asked);
    // Only the slots inside the window are held, and for A03 the last point before it, whose value runs on.
    const int64_t first = inside ? inside->first : 1;
    // With no slot inside, this stays empty and first is 1, so the points are still checked but
    // none is kept.
    std::vector<std::optional<double>> given(inside ? size_t(inside->second - first + 1) : 0);
    std::optional<std::pair<int64_t, double>> before;
    for (const auto& point : period.children("Point")) {
        // A missing position reads as 0, which the range check below refuses.
        const auto position = int64_t(point.child("position").text().as_llong(0));
        const auto value = point.child(value_name);
        if (position < 1 || position > slots || value.empty()) {
            return fail("The ENTSO-E answer has a point outside its period.");
        }
        const double number = value.text().as_double();
        if (position < first) {
            // Keeps the highest position before the window, so the points need not be sorted.
            if (!before || before->first < position) {
                before = std::pair { position, number };
            }
        } else if (size_t(position - first) < given.size()) {
            given[size_t(position - first)] = number;
        }
    }
    std::vector<Interval> intervals;
    std::optional<double> last;
    // Only A03 carries a value into the window; an A01 point stands for its own slot alone.
    if (curve == Curve::Blocks && before) {
        last = before->second;
    }
    for (size_t at = 0; at < given.size(); ++at) {
        if (given[at]) {
            last = given[at];
        } else if (curve == Curve::Points) {
            continue;
        }
        // A03 writes a point only where the value changes; before the first one nothing is known.
        if (last) {
            // Slot numbers start at 1, hence the subtraction: with quarter hours, first 5 and at 2
            // give six slots, 90 minutes after the period's start.
            intervals.push_back({ *start + *length * (first + int64_t(at) - 1), *length, *last });
        }
    }
    return intervals;
}

Result<TimeSeries> read_series(const pugi::xml_node& node, const AskedWindow& asked)
{
    TimeSeries series;
    series.in_domain = child_text(node, "in_Domain.mRID");
    series.out_domain = child_text(node, "out_Domain.mRID");
    series.in_bidding_zone = child_text(node, "inBiddingZone_Domain.mRID");
    series.out_bidding_zone = child_text(node, "outBiddingZone_Domain.mRID");
    series.psr_type = child_text(node.child("MktPSRType"), "psrType");
    series.currency = child_text(node, "currency_Unit.name");
    const auto sequence = node.child("classificationSequence_AttributeInstanceComponent.position");
    // Without the element the series keeps its default of 1.
    if (!sequence.empty()) {
        series.sequence = sequence.text().as_int(1);
    }
    const auto curve_type = child_text(node, "curveType");
    // A series that names no curve type is read as Points.
    const Curve curve = curve_type == "A03" ? Curve::Blocks : Curve::Points;
    if (!curve_type.empty() && curve_type != "A01" && curve_type != "A03") {
        return fail("The ENTSO-E answer has an unsupported curve type \"" + curve_type + "\".");
    }
    // Chosen from the first point of the first period and then required of every point in the
    // series. A series without periods or points falls to "quantity", since pugixml's empty nodes
    // can be asked for children.
    const char* value_name
        = node.child("Period").child("Point").child("price.amount").empty() ? "quantity" : "price.amount";
    for (const auto& period : node.children("Period")) {
        auto intervals = read_period(period, curve, value_name, asked);
        if (!intervals) {
            return fail(intervals.error());
        }
        // Periods are joined in document order, neither sorted nor merged.
        series.intervals.insert(series.intervals.end(), intervals->begin(), intervals->end());
    }
    return series;
}

}

Result<EntsoeDocument> read_entsoe_document(std::string_view xml, AskedWindow asked)
{
    if (xml.size() > max_document_bytes) {
        return fail("The ENTSO-E answer is too large.");
    }
    // Declarations could define entities; the platform never sends any, so their presence is refused.
    if (xml.find("<!DOCTYPE") != std::string_view::npos || xml.find("<!ENTITY") != std::string_view::npos) {
        return fail("The ENTSO-E answer declares a document type, which is not accepted.");
    }
    pugi::xml_document document;
    const auto parsed = document.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_doctype);
    if (!parsed) {
        // pugixml's own words mean nothing to the person; where reading stopped can help whoever looks at it.
        return fail("The ENTSO-E answer is not readable XML (reading stopped at byte " + std::to_string(parsed.offset)
            + "). Retry this source later.");
    }
    const auto root = document.document_element();
    // Runs before anything else is read from the tree.
    if (too_deep(root, 1)) {
        return fail("The ENTSO-E answer is nested too deeply.");
    }
    const std::string_view name = root.name();
    EntsoeDocument answer;
    if (name == "Acknowledgement_MarketDocument") {
        const auto code = child_text(root.child("Reason"), "code");
        // Code 999 alone counts as an answer; any other code, or none, is a failure that carries
        // the service's own text when there is one.
        if (code == "999") {
            answer.answer = Answer::NoData;
            return answer;
        }
        const auto text = child_text(root.child("Reason"), "text");
        return fail("ENTSO-E refused the request" + (text.empty() ? std::string(".") : ": " + text));
    }
    if (name != "GL_MarketDocument" && name != "Publication_MarketDocument") {
        return fail("The ENTSO-E answer is not a market document.");
    }
    // Counts across all series. A market document without any series passes and returns Data with
    // an empty list.
    size_t held = 0;
    for (const auto& node : root.children("TimeSeries")) {
        auto series = read_series(node, asked);
        if (!series) {
            return fail(series.error());
        }
        // Many series each filling the window could still add up; no real answer comes near this.
        held += series->intervals.size();
        if (held > max_document_intervals) {
            return fail("The ENTSO-E answer holds more values than a day's readings.");
        }
        answer.series.push_back(std::move(*series));
    }
    return answer;
}

}
