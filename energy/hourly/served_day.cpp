// Serving hourly days: the store first, the data proxy's board when needed.
#include "energy/hourly/served_day.h"

#include "energy/hourly/extract.h"
#include "energy/hourly/merge.h"
#include "energy/hourly/store.h"
#include "energy/services/fetch.h"
#include "platform/paths/folders.h"

namespace quillon_lib::energy_hourly {

// Answers a request for one day from the store when it can, and otherwise asks the proxy, merges
// its board into the store and returns the merged day. The function taking a folder, clock and
// fetcher holds all the decisions; the one taking the application only supplies the real ones.
// Stored readings are the fallback for each proxy answer that brings nothing usable, so an error
// or an empty answer comes out only when there are none.
ProxyFetch proxy_fetch()
{
    return [](std::string_view path) { return energy_snapshot::fetch<ampora::json::Value>(path); };
}

ampora::Result<std::optional<HourlyDay>> hourly_day(const std::filesystem::path& folder, std::string_view day,
    Refresh refresh, const ampora::Clock& clock, const ProxyFetch& fetch)
{
    using Answer = std::optional<HourlyDay>;
    // The day is checked before it becomes part of a file name or a request path. Today itself
    // passes the comparison below; tomorrow does not.
    ampora::utc::Day asked = TRY(parse_day(day));
    if (asked > ampora::utc::day_of(clock.now()))
        return ampora::fail("Choose a UTC day through today.", ampora::ErrorKind::InvalidInput);

    // A damaged or empty stored day counts as none; the merge below replaces it.
    Answer stored;
    // The read error is kept instead of returned, because the proxy's board may still replace the
    // file.
    std::optional<std::string> damaged;
    if (auto read_back = read(folder, day); !read_back)
        damaged = read_back.error().message;
    else if (*read_back && has_readings(**read_back))
        stored = std::move(*read_back);
    if (stored && refresh == Refresh::No)
        return stored;
    // Without readings from the provider, a damaged stored day is what the person is told about:
    // it is this machine's file at fault, not the provider.
    auto nothing_more = [&](std::optional<std::string> provider) -> ampora::Result<Answer> {
        if (damaged) {
            std::string problem = *damaged;
            // The text goes inside brackets in mid-sentence, so its own full stop is dropped: "are
            // not valid." becomes "(... are not valid)".
            if (problem.ends_with('.'))
                problem.pop_back();
            return ampora::fail("The stored hourly readings " + (folder / (std::string(day) + ".json")).string()
                + " cannot be read (" + problem + ") and the provider gave none to replace them"
                + (provider ? " (" + *provider + ")" : std::string()) + ".");
        }
        if (provider)
            return ampora::fail(std::move(*provider));
        // No damage and no provider error is a success without a day, not a failure.
        return Answer();
    };

    auto board = fetch("entsoe/board?date=" + std::string(day));
    if (!board) {
        if (stored)
            return stored;
        return nothing_more(std::move(board.error().message));
    }
    const ampora::json::Value& answer = *board;
    // `contains` guards each `at`, so an answer that is no object, or lacks the key, counts as a
    // board of another day.
    bool same_day = answer.is_object() && answer.contains("day") && answer.at("day") == day;
    bool sample = answer.is_object() && answer.contains("sample") && answer.at("sample") == true;
    if (!same_day || sample)
        return stored ? stored : nothing_more(std::nullopt);
    auto extracted = extract(*board, Route::Published, clock);
    if (!extracted) {
        if (stored)
            return stored;
        return nothing_more("The provider returned an invalid electricity board.");
    }
    if (!has_readings(*extracted))
        return stored ? stored : nothing_more(std::nullopt);
    // `merge_into` reads the file again under its locks, so the result can hold readings another
    // writer added after `stored` was read.
    auto merged = merge_into(folder, *extracted);
    // The page still gets the readings when they could not be saved.
    if (!merged)
        return Answer(merge(std::move(stored), *extracted));
    return Answer(std::move(*merged));
}

ampora::Result<std::filesystem::path> store_dir(const ampora::shell::Application& app)
{
    std::filesystem::path app_data = app.folders().app_data;
    if (app_data.empty()) {
        auto folders = ampora::paths::resolve_folders(app.config().identifier);
        if (!folders)
            return ampora::fail("Ampora could not find its data folder.");
        app_data = folders->app_data;
    }
    // The argument is a path, so this picks the overload that appends the folder name and does not
    // call itself.
    return store_dir(app_data);
}

ampora::Result<std::optional<HourlyDay>> hourly_day(
    const ampora::shell::Application& app, std::string_view day, Refresh refresh)
{
    auto folder = TRY(store_dir(app));
    try {
        return hourly_day(folder, day, refresh, ampora::Clock::system(), proxy_fetch());
    } catch (...) {
        return ampora::fail("Could not read the hourly readings.");
    }
}

}
