// One answer per worker and day.
#include "energy/sources/day_worker.h"

#include "energy/sources/fetch_public.h"
#include "energy/sources/utc_bounds.h"
#include "platform/time/utc.h"

namespace quillon_lib::energy_snapshot::supplemental {

std::vector<SourceResponse> day_worker(
    std::string_view day, std::string_view key, std::string_view name, const DayUrl& url, const DayLoader& load)
{
    SourceResponse response { std::vector<Reading> {}, std::string(key), std::string(name), std::nullopt };
    auto parsed = calendar_day(day);
    if (!parsed) {
        response.result = ampora::fail(parsed.error());
        return { std::move(response) };
    }
    if (auto address = url(*parsed))
        response.url = std::move(*address);
    response.result = load(*parsed);
    std::vector<SourceResponse> responses;
    responses.push_back(std::move(response));
    return responses;
}

std::vector<SourceResponse> request_worker(std::string_view day, std::string_view key, std::string_view name,
    const RequestOf& request_of, const AnswerReader& read)
{
    std::optional<Request> request;
    auto build = [&](std::chrono::year_month_day parsed) -> ampora::Result<std::string> {
        auto built = TRY(request_of(parsed));
        request = std::move(built);
        return request->url;
    };
    auto answer = [&](std::chrono::year_month_day parsed) -> ampora::Result<std::vector<Reading>> {
        // The URL step failed with the request's own message; asking again answers it.
        if (!request)
            request = TRY(request_of(parsed));
        auto document = TRY(fetch_public(request->url));
        return read(*request, document, ampora::utc::format_rfc3339(std::chrono::system_clock::now(), 3));
    };
    return day_worker(day, key, name, build, answer);
}

}
