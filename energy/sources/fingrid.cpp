// Dataset 124 through a keyed curl run: the key on standard input, the answer capped and checked.
#include "energy/sources/fingrid.h"

#include "energy/services/provider_keys.h"
#include "energy/sources/day_worker.h"
#include "energy/sources/exact_time.h"
#include "energy/sources/keyed_curl.h"
#include "energy/sources/national_addresses.h"
#include "platform/json/json.h"
#include "platform/time/utc.h"

#include <cmath>
#include <map>

namespace quillon_lib::energy_snapshot::supplemental::fingrid {

namespace {

namespace chr = std::chrono;

std::optional<Interval> read_interval(const ampora::json::Value& record)
{
    if (!record.is_object())
        return std::nullopt;
    auto dataset = record.find("datasetId");
    auto start = instant_member(record, "startTime");
    auto end = instant_member(record, "endTime");
    if (dataset == record.end() || !dataset->is_number_unsigned() || !start || !end)
        return std::nullopt;
    Interval interval { dataset->get<uint64_t>(), *start, *end, std::nullopt };
    if (auto value = record.find("value"); value != record.end() && !value->is_null()) {
        if (!value->is_number())
            return std::nullopt;
        interval.value = value->get<double>();
    }
    return interval;
}

std::optional<Response> read_response(const ampora::json::Value& body)
{
    if (!body.is_object())
        return std::nullopt;
    auto data = body.find("data");
    auto pagination = body.find("pagination");
    if (data == body.end() || !data->is_array() || pagination == body.end() || !pagination->is_object())
        return std::nullopt;
    auto total = pagination->find("total");
    if (total == pagination->end() || !total->is_number_unsigned())
        return std::nullopt;
    Response response;
    response.pagination.total = total->get<uint64_t>();
    if (auto next = pagination->find("nextPage"); next != pagination->end() && !next->is_null()) {
        if (!next->is_number_unsigned())
            return std::nullopt;
        response.pagination.nextPage = next->get<uint64_t>();
    }
    for (const auto& record : *data) {
        auto interval = read_interval(record);
        if (!interval)
            return std::nullopt;
        response.data.push_back(*interval);
    }
    return response;
}

struct Entered {
    UtcTime end;
    std::optional<double> value;
};

}

ampora::Result<std::string> url(chr::year_month_day day)
{
    chr::year_month_day next { chr::sys_days(day) + chr::days(1) };
    if (!day.ok() || !next.ok())
        return ampora::fail("Invalid end date.");
    return national_address("fingrid")
        + "/api/datasets/124/data?startTime=" + ampora::utc::format_day(chr::sys_days(day)) + "T00%3A00%3A00Z&endTime="
        + ampora::utc::format_day(chr::sys_days(next)) + "T00%3A00%3A00Z&format=json&pageSize=200";
}

ampora::Result<Response> parse_http(std::string_view output)
{
    size_t newline = output.rfind('\n');
    if (newline == std::string_view::npos)
        return ampora::fail("Fingrid returned no HTTP status.");
    std::string_view status = output.substr(newline + 1);
    if (status == "200") {
        auto body = ampora::json::read(output.substr(0, newline));
        std::optional<Response> response;
        if (body)
            response = read_response(*body);
        if (!response)
            return ampora::fail("Fingrid returned invalid dataset 124 data.");
        return std::move(*response);
    }
    if (status == "401" || status == "403")
        return ampora::fail("Fingrid denied access. Check the API key in Settings.");
    if (status == "429")
        return ampora::fail("Fingrid's request limit was reached. Try again later.");
    return ampora::fail("Fingrid could not serve the data request.");
}

ampora::Result<std::vector<Reading>> reading(
    chr::year_month_day day, const Response& response, std::string_view url, const ampora::Clock& clock)
{
    if (response.data.size() != response.pagination.total || response.pagination.nextPage)
        return ampora::fail("Fingrid returned an incomplete result page.");
    const UtcTime day_start { chr::sys_days(day) };
    const UtcTime day_end = day_start + chr::days(1);
    std::map<UtcTime, Entered> entered;
    for (const Interval& interval : response.data) {
        if (interval.datasetId != 124)
            return ampora::fail("Fingrid returned a different dataset.");
        if (interval.start >= interval.end)
            return ampora::fail("Fingrid returned invalid interval boundaries.");
        if (interval.end <= day_start || interval.start >= day_end)
            continue;
        auto length = interval.end - interval.start;
        bool aligned = interval.start.time_since_epoch() % chr::seconds(900) == chr::nanoseconds(0);
        if (interval.start < day_start || interval.end > day_end || !aligned
            || (length != chr::seconds(900) && length != chr::seconds(3600)))
            return ampora::fail("Fingrid returned an unexpected interval length or start.");
        if (interval.value && (!std::isfinite(*interval.value) || *interval.value < 0))
            return ampora::fail("Fingrid returned an invalid consumption rate.");
        auto [at, inserted] = entered.try_emplace(interval.start, Entered { interval.end, interval.value });
        if (!inserted && (at->second.end != interval.end || at->second.value != interval.value))
            return ampora::fail("Fingrid returned conflicting readings for one interval.");
    }
    if (entered.empty())
        return std::vector<Reading> {};
    UtcTime cursor = day_start;
    bool hourly = false;
    bool quarterly = false;
    uint64_t quarters = 0;
    double sum = 0;
    for (const auto& [start, interval] : entered) {
        if (start < cursor)
            return ampora::fail("Fingrid returned overlapping consumption intervals.");
        auto minutes = chr::duration_cast<chr::minutes>(interval.end - start).count();
        (minutes == 60 ? hourly : quarterly) = true;
        if (interval.value) {
            quarters += static_cast<uint64_t>(minutes / 15);
            sum += static_cast<double>(minutes / 15) * *interval.value * 0.25;
        }
        cursor = interval.end;
    }
    Reading result;
    std::string_view suffix = !hourly ? "quarter-hour intervals"
        : !quarterly                  ? "hourly intervals"
                                      : "quarter-hour coverage, including hourly readings";
    result.present = hourly && !quarterly ? quarters / 4 : quarters;
    result.expected = hourly && !quarterly ? 24 : 96;
    result.source = std::string(fingrid_key);
    result.place = "FI";
    result.metric = "demand";
    result.label = "Electricity consumption";
    if (result.present > 0)
        result.value = sum;
    result.unit = "MWh";
    result.day = ampora::utc::format_day(chr::sys_days(day));
    result.basis = "Finland · UTC day · " + std::string(suffix);
    result.url = std::string(url);
    result.termsUrl = std::string(cc_by_licence_page);
    result.retrievedAt = ampora::utc::format_rfc3339_offset(clock.now());
    result.note = "Fingrid calculates consumption from measured and estimated production plus net imports. Ampora "
                  "multiplies each mean rate (MWh/h) by its duration. Source: Fingrid / "
        + fingrid_site() + ", CC BY 4.0.";
    return std::vector<Reading> { std::move(result) };
}

ampora::Result<std::vector<Reading>> load(chr::year_month_day day, const ampora::Clock& clock)
{
    std::string address = TRY(url(day));
    std::optional<ampora::keychain::Secret> key = provider_key(KeyOwner::Fingrid);
    if (!key)
        return ampora::fail("Fingrid needs an API key. Open Settings → API keys to add one.");
    // The key never travels in the clear: a plain-HTTP service address is refused before curl runs.
    if (!address.starts_with("https://"))
        return ampora::fail("Fingrid request failed.");
    KeyedRequest request;
    request.arguments = { "--disable", "--silent", "--proto", "=https", "--max-redirs", "0", "--max-time", "18",
        "--max-filesize", std::to_string(answer_limit), "--header", "@-", "--header", "accept: application/json",
        "--write-out", "\n%{http_code}", address };
    request.input.reserve(key->size() + 12);
    request.input.append("x-api-key: ");
    request.input.append(key->view());
    request.input.push_back('\n');
    key.reset();
    request.answer_limit = answer_limit;
    auto ran = run_keyed_curl(std::move(request));
    if (!ran && ran.error() == KeyedFailure::NotStarted)
        return ampora::fail("Could not start the Fingrid request.");
    if (!ran)
        return ampora::fail("Fingrid request failed.");
    auto response = TRY(parse_http(*ran));
    return reading(day, response, address, clock);
}

std::vector<SourceResponse> worker(std::string_view day)
{
    return day_worker(day, fingrid_key, fingrid_name, url, [](chr::year_month_day parsed) { return load(parsed); });
}

}
