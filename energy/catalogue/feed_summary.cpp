// Summarising one feed of a capture from its source entry, its feed result and its countries.
#include "energy/catalogue/feed_summary.h"

#include "platform/json/member_table.h"
#include "platform/time/utc.h"

#include <algorithm>
#include <set>

namespace quillon_lib::library::energy {

namespace snap = energy_snapshot;
namespace json = ampora::json;
using snap::FeedOutcome;

std::string_view coverage_name(SnapshotCoverage coverage)
{
    static constexpr std::string_view names[] = { "full", "partial", "none" };
    return names[static_cast<size_t>(coverage)];
}

SnapshotCoverage coverage_of(snap::FeedStatus status) { return static_cast<SnapshotCoverage>(status); }

namespace {

using json::KeyOrder;
using json::TextWriter;

constexpr json::MemberTable<FeedWeek, 5> week_members({ {
    { "start", [](TextWriter& out, const FeedWeek& week, KeyOrder) { out.string(week.start); } },
    { "end", [](TextWriter& out, const FeedWeek& week, KeyOrder) { out.string(week.end); } },
    { "observedDays", [](TextWriter& out, const FeedWeek& week, KeyOrder) { out.unsigned_number(week.observedDays); } },
    { "latestReadingDay",
        [](TextWriter& out, const FeedWeek& week, KeyOrder) { out.optional_string(week.latestReadingDay); } },
    { "countriesWithTotal",
        [](TextWriter& out, const FeedWeek& week, KeyOrder) { out.unsigned_number(week.countriesWithTotal); } },
} });

constexpr json::MemberTable<FeedSummary, 9> feed_members({ {
    { "week", [](TextWriter& out, const FeedSummary& feed, KeyOrder order) { write(out, *feed.week, order); },
        [](const FeedSummary& feed) { return feed.week.has_value(); } },
    { "attempted", [](TextWriter& out, const FeedSummary& feed, KeyOrder) { out.boolean(feed.attempted); } },
    { "sourceUrl", [](TextWriter& out, const FeedSummary& feed, KeyOrder) { out.string(*feed.sourceUrl); },
        [](const FeedSummary& feed) { return feed.sourceUrl.has_value(); } },
    { "reportedDate",
        [](TextWriter& out, const FeedSummary& feed, KeyOrder) { out.optional_string(feed.reportedDate); } },
    { "reportedCoverage",
        [](TextWriter& out, const FeedSummary& feed, KeyOrder) { out.string(coverage_name(feed.reportedCoverage)); } },
    { "outcome",
        [](TextWriter& out, const FeedSummary& feed, KeyOrder) { out.string(snap::outcome_name(feed.outcome)); } },
    { "key", [](TextWriter& out, const FeedSummary& feed, KeyOrder) { out.string(feed.key); } },
    { "status", [](TextWriter& out, const FeedSummary& feed, KeyOrder) { out.string(coverage_name(feed.status)); } },
    { "detail", [](TextWriter& out, const FeedSummary& feed, KeyOrder) { out.string(feed.detail); } },
} });

}

void write(TextWriter& out, const FeedWeek& week, KeyOrder order) { week_members.write(out, week, order); }

void write(TextWriter& out, const FeedSummary& summary, KeyOrder order) { feed_members.write(out, summary, order); }

namespace {

struct Inputs {
    const snap::EnergySnapshot& capture;
    std::string_view key;
    const snap::EnergySource* source = nullptr;
    const snap::FeedResult* result = nullptr;

    bool usable_source() const { return source && !source->sample; }

    // Some country carries a figure of this feed.
    bool country_reports() const
    {
        return std::ranges::any_of(capture.countries, [&](const snap::Country& country) {
            return std::ranges::any_of(country.metrics, [&](const snap::Metric& m) { return m.source == key; });
        });
    }

    bool country_has_day(std::string_view date) const
    {
        return std::ranges::any_of(capture.countries, [&](const snap::Country& country) {
            return country.generationWeek && std::ranges::any_of(*country.generationWeek, [&](const auto& day) {
                return day.date == date && day.gwh.has_value();
            });
        });
    }
};

// An unavailable result without an outcome, told apart by its sentence.
FeedOutcome classify(std::string_view detail, std::optional<std::string>& reported_day)
{
    static constexpr std::string_view returned = "Source returned ";
    static constexpr std::string_view for_day = " for the requested day ";
    if (detail.starts_with(returned)) {
        std::string_view rest = detail.substr(returned.size());
        size_t at = rest.find(for_day);
        if (at != std::string_view::npos && ampora::utc::parse_day(rest.substr(0, at))) {
            reported_day = std::string(rest.substr(0, at));
            return FeedOutcome::OtherDay;
        }
    }
    if (detail == "Source returned sample data.")
        return FeedOutcome::Sample;
    for (std::string_view prefix :
        { "Could not ", "Invalid ", "Unknown ", "Mixed observation dates", "GIE request failed" }) {
        if (detail.starts_with(prefix))
            return FeedOutcome::Error;
    }
    return FeedOutcome::NoData;
}

void from_result(const Inputs& in, FeedSummary& out)
{
    const snap::FeedResult& result = *in.result;
    out.status = coverage_of(result.status);
    std::optional<std::string> reported_day;
    if (result.outcome)
        out.outcome = *result.outcome;
    else if (out.status != SnapshotCoverage::None)
        out.outcome = FeedOutcome::Reported;
    else
        out.outcome = classify(result.detail, reported_day);
    out.detail = result.detail;
    out.sourceUrl = result.sourceUrl;
    out.reportedDate = result.reportedDate ? result.reportedDate : reported_day;

    bool source_day_reported = in.usable_source() && out.reportedDate == in.source->date && in.country_reports();
    switch (out.outcome) {
    case FeedOutcome::Reported:
        out.reportedCoverage = out.status;
        if (!out.reportedDate)
            out.reportedDate = in.source ? std::optional(in.source->date) : in.capture.requestedDay;
        break;
    case FeedOutcome::OtherDay:
        if (source_day_reported)
            out.reportedCoverage = SnapshotCoverage::Full;
        else if (out.reportedDate)
            out.detail = "The source returned " + *out.reportedDate + ". This snapshot has no readings from this feed.";
        break;
    default:
        if (out.status != SnapshotCoverage::None)
            out.reportedCoverage = out.status;
        else if (source_day_reported)
            out.reportedCoverage = SnapshotCoverage::Partial;
        break;
    }
}

void from_source(const Inputs& in, FeedSummary& out)
{
    out.reportedDate = in.source->date;
    if (in.source->sample) {
        out.outcome = FeedOutcome::Sample;
        out.detail = "The source returned sample data.";
        return;
    }
    bool reports = in.country_reports() && (in.key != "generationWeek" || in.country_has_day(in.source->date));
    if (reports) {
        out.outcome = FeedOutcome::Reported;
        out.reportedCoverage = SnapshotCoverage::Partial;
        out.status = SnapshotCoverage::Partial;
        out.detail = "Readings for " + in.source->date + ". Coverage varies by country.";
    }
}

void add_week(const Inputs& in, FeedSummary& out)
{
    std::optional<std::string> end = in.capture.requestedDay;
    if (!end && in.source)
        end = in.source->date;
    if (!end)
        return;
    auto day = ampora::utc::parse_day(*end);
    if (!day)
        return;
    std::string start = ampora::utc::format_day(*day - std::chrono::days(6));

    std::set<std::string> observed;
    uint64_t with_total = 0;
    bool any = false;
    for (const auto& country : in.capture.countries) {
        if (!country.generationWeek
            || std::ranges::none_of(*country.generationWeek, [&](const auto& d) { return d.date == *end; }))
            continue;
        any = true;
        for (const auto& d : *country.generationWeek) {
            if (d.gwh && d.date >= start && d.date <= *end)
                observed.insert(d.date);
        }
        if (std::ranges::any_of(country.metrics,
                [](const snap::Metric& m) { return m.source == "generationWeek" && m.key == "weeklyGeneration"; }))
            ++with_total;
    }
    if (!any)
        return;

    FeedWeek week { start, *end, observed.size(), std::nullopt, with_total };
    if (!observed.empty())
        week.latestReadingDay = *observed.rbegin();
    if (week.observedDays > 0) {
        out.status = with_total > 0 && week.observedDays == 7 ? SnapshotCoverage::Full : SnapshotCoverage::Partial;
        out.reportedCoverage = out.status;
        if (out.outcome == FeedOutcome::NoData && (!in.result || !out.reportedDate))
            out.outcome = FeedOutcome::Reported;
        out.reportedDate = *end;
        if (!in.result)
            out.detail = "Coverage varies by country.";
    }
    out.week = std::move(week);
}

}

FeedSummary summarize_feed(const snap::EnergySnapshot& capture, std::string_view key)
{
    Inputs in { capture, key };
    auto source = std::ranges::find(capture.sources, key, &snap::EnergySource::key);
    if (source != capture.sources.end())
        in.source = &*source;
    auto result = std::ranges::find(capture.feedResults, key, &snap::FeedResult::key);
    if (result != capture.feedResults.end())
        in.result = &*result;

    FeedSummary out;
    out.key = std::string(key);
    out.detail = "No readings saved.";
    out.attempted = in.source || in.result;
    bool week = key == "generationWeek";
    if (in.result) {
        from_result(in, out);
        if (week && !(in.source && in.source->sample))
            add_week(in, out);
    } else if (in.source) {
        from_source(in, out);
        if (week && !in.source->sample)
            add_week(in, out);
    } else if (week) {
        add_week(in, out);
    }
    return out;
}

}
