// Running the futures reader, reading its answer strictly, and filing it.
#include "energy/sources/eex_capture.h"

#include <cstdlib>

namespace quillon_lib::energy_snapshot::eex {

namespace json = ampora::json;
namespace record = ampora::json::record;

Capture Capture::failure()
{
    return { .day = std::nullopt,
        .trades = {},
        .partial = true,
        .error = true,
        .detail = "The EEX futures reader could not complete the request." };
}

record::Read<Capture> read_capture(const json::Value& value)
{
    Capture capture;
    TRY(record::fields(value, "struct Capture", { "trades", "partial", "error", "detail" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "day")
                capture.day = TRY(record::optional_text(member, {}));
            else if (key == "trades")
                capture.trades = TRY(record::list<Trade>(member, read_trade));
            else if (key == "partial")
                capture.partial = TRY(record::boolean(member, {}));
            else if (key == "error")
                capture.error = TRY(record::boolean(member, {}));
            else if (key == "detail")
                capture.detail = TRY(record::text(member, {}));
            return {};
        }));
    return capture;
}

std::string delayed_data_page()
{
    static const std::string site = [] {
        const char* named = std::getenv("AMPORA_EEX_SITE");
        return std::string(named && *named ? named : "https://www.eex.com");
    }();
    return site + "/mds-en/real-time-data/Delayed-data";
}

Capture capture(std::optional<std::string_view> day)
{
    return capture(day, { .time = companion_time_limit(), .output = capture_output_limit });
}

Capture capture(std::optional<std::string_view> day, CompanionLimits limits)
{
    CompanionRun run;
    run.arguments = { "eex" };
    if (day)
        run.arguments.emplace_back(*day);
    run.limits = limits;
    auto answer = run_companion(std::move(run));
    if (!answer || !answer->exited_cleanly())
        return Capture::failure();
    auto read = record::parse<Capture>(
        answer->output, [](const json::Value& value, const record::Path&) { return read_capture(value); });
    if (!read)
        return Capture::failure();
    return std::move(*read);
}

void Capture::apply(EnergySnapshot& snapshot) &&
{
    std::string page = delayed_data_page();
    bool traded = !trades.empty();
    if (day && traded) {
        snapshot.sources.push_back({ .key = "eex",
            .name = "EEX delayed futures trades",
            .date = *day,
            .url = page,
            .sample = false,
            .attribution = "EEX via Deutsche Börse MiFIR delayed files. Contract identification by ESMA FIRDS and EEX. "
                           "Free for noncommercial use." });
    }
    FeedResult result;
    result.key = "eex";
    result.detail = std::move(detail);
    result.sourceUrl = page;
    if (traded)
        result.reportedDate = day;
    if (!traded)
        result.status = FeedStatus::Unavailable;
    else
        result.status = partial ? FeedStatus::Partial : FeedStatus::Available;
    if (error)
        result.outcome = FeedOutcome::Error;
    else
        result.outcome = traded ? FeedOutcome::Reported : FeedOutcome::NoData;
    snapshot.feedResults.push_back(std::move(result));
    snapshot.eexTrades = std::move(trades);
}

}
