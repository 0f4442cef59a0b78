// The live-price client: keyed requests, strict records, the hourly day and the latest summary.
#include "energy/sources/zenthal_prices.h"

#include "energy/services/direct_addresses.h"
#include "energy/services/provider_keys.h"
#include "energy/sources/keyed_curl.h"

#include <charconv>
#include <cmath>

namespace quillon_lib::zenthal {

namespace {

using ampora::json::Value;
using energy_snapshot::supplemental::Reading;
using energy_snapshot::supplemental::SourceResponse;

constexpr std::string_view unrecognised_text = "zenthal returned an unrecognised price response.";

std::string base_url() { return energy_snapshot::direct_addresses().zenthal; }

const Value* member(const Value& object, std::string_view key)
{
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

ampora::Result<std::string> text_member(const Value& object, std::string_view key)
{
    const Value* found = member(object, key);
    if (!found || !found->is_string())
        return ampora::fail(std::string(unrecognised_text));
    return found->get<std::string>();
}

ampora::Result<ampora::utc::Day> day_member(const Value& object, std::string_view key)
{
    auto text = TRY(text_member(object, key));
    auto day = ampora::utc::parse_day(text);
    if (!day)
        return ampora::fail(std::string(unrecognised_text));
    return *day;
}

ampora::Result<Hour> read_hour(const Value& value)
{
    if (!value.is_object())
        return ampora::fail(std::string(unrecognised_text));
    auto ts = TRY(text_member(value, "ts"));
    auto moment = ampora::utc::parse_rfc3339(ts);
    const Value* price = member(value, "price");
    if (!moment || !price)
        return ampora::fail(std::string(unrecognised_text));
    return Hour { *moment, *price, TRY(text_member(value, "currency")) };
}

bool same_price(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

bool zone_code_text(std::string_view code)
{
    if (code.empty() || code.size() > 24)
        return false;
    for (char c : code) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_' && c != '-')
            return false;
    }
    return true;
}

std::string currency_named(std::string_view currency)
{
    bool capitals = currency.size() == 3;
    for (char c : currency)
        capitals = capitals && c >= 'A' && c <= 'Z';
    return capitals ? std::string(currency) : "unknown";
}

Reading mean_price_reading(const Zone& zone, ampora::utc::Day day, const HourlyDay& hours, const ampora::Clock& clock)
{
    std::string code(zone.code());
    Reading reading;
    reading.source = "zenthal";
    reading.place = code;
    reading.metric = "dayAheadPrice";
    reading.label = "Mean day-ahead price";
    double sum = 0;
    for (const auto& hour : hours) {
        if (hour) {
            sum += *hour;
            ++reading.present;
        }
    }
    if (reading.present > 0)
        reading.value = sum / static_cast<double>(reading.present);
    reading.unit = "EUR/MWh";
    reading.day = ampora::utc::format_day(day);
    reading.basis = code + " bidding zone · hourly day-ahead prices · UTC day";
    reading.expected = 24;
    reading.hourlyValues = hours;
    reading.url = prices_url(day, zone);
    reading.termsUrl = base_url() + "/privacy";
    reading.retrievedAt = ampora::utc::format_rfc3339_offset(clock.now());
    reading.note = "Data via zenthal (CC-BY-4.0), from ENTSO-E. Provider country code " + std::string(zone.country())
        + ". The mean includes only reported hours in " + code + ".";
    return reading;
}

}

Value LatestPrices::to_json() const
{
    Value prices = Value::object();
    for (const auto& [code, average] : zones)
        ampora::json::append_unique(prices, code, ampora::json::number_or_null(average));
    Value out = Value::object();
    out["day"] = day;
    out["retrievedAt"] = retrievedAt;
    out["zones"] = std::move(prices);
    return out;
}

ampora::Result<Prices> read_prices(const Value& value)
{
    if (!value.is_object())
        return ampora::fail(std::string(unrecognised_text));
    Prices prices;
    prices.zone = TRY(text_member(value, "zone"));
    prices.country = TRY(text_member(value, "country"));
    prices.unit = TRY(text_member(value, "unit"));
    prices.from = TRY(day_member(value, "from"));
    prices.to = TRY(day_member(value, "to"));
    const Value* hours = member(value, "hours");
    if (!hours || !hours->is_array())
        return ampora::fail(std::string(unrecognised_text));
    prices.hours.reserve(hours->size());
    for (const Value& hour : *hours)
        prices.hours.push_back(TRY(read_hour(hour)));
    return prices;
}

ampora::Result<Summary> read_summary(const Value& value)
{
    if (!value.is_object())
        return ampora::fail(std::string(unrecognised_text));
    Summary summary;
    summary.date = TRY(text_member(value, "date"));
    const Value* zones = member(value, "zones");
    if (!zones || !zones->is_array())
        return ampora::fail(std::string(unrecognised_text));
    for (const Value& row : *zones) {
        const Value* average = row.is_object() ? member(row, "avgPriceEur") : nullptr;
        if (!average)
            return ampora::fail(std::string(unrecognised_text));
        summary.zones.push_back({ TRY(text_member(row, "zone")), *average });
    }
    return summary;
}

ampora::Result<Value> fetch(std::string_view url)
{
    auto key = energy_snapshot::provider_key(energy_snapshot::KeyOwner::Zenthal);
    if (!key)
        return ampora::fail("Add a zenthal key in Settings → API keys, or set ZENTHAL_API_KEY at launch.");
    ampora::keychain::Secret header;
    header.reserve(key->size() + 23);
    header.append("Authorization: Bearer ");
    header.append(key->view());
    header.push_back('\n');
    key.reset();
    auto output = energy_snapshot::supplemental::run_keyed_curl(
        { { "--disable", "--silent", "--proto", "=https", "--max-redirs", "0", "--max-time", "18", "--max-filesize",
              std::to_string(answer_limit), "--user-agent", "Ampora/0.1", "--header", "Accept: application/json",
              "--header", "@-", "--write-out", "\n%{http_code}", std::string(url) },
            std::move(header), answer_limit });
    if (!output)
        return ampora::fail(std::string(unreachable_text));
    auto answer = energy_snapshot::supplemental::split_status(*output);
    if (!answer)
        return ampora::fail(std::string(unrecognised_text));
    if (answer->status == "200") {
        auto body = ampora::json::read(answer->body);
        if (!body)
            return ampora::fail(std::string(unrecognised_text));
        return std::move(*body);
    }
    if (answer->status == "401" || answer->status == "403")
        return ampora::fail("zenthal denied access. Check the key in Settings → API keys.");
    if (answer->status == "429")
        return ampora::fail("zenthal reached its request limit. Try again later.");
    return ampora::fail("zenthal could not serve the price request.");
}

ampora::Result<std::optional<double>> price(const Value& value)
{
    if (value.is_null())
        return std::optional<double>();
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return ampora::fail(std::string(unrecognised_text));
    } else {
        return ampora::fail(std::string(unrecognised_text));
    }
    if (!std::isfinite(number))
        return ampora::fail(std::string(unrecognised_text));
    return std::optional<double>(number);
}

std::string prices_url(ampora::utc::Day day, const Zone& zone)
{
    std::string text = ampora::utc::format_day(day);
    return base_url() + "/api/v1/prices?zone=" + std::string(zone.code()) + "&from=" + text + "&to=" + text;
}

ampora::Result<HourlyDay> hourly_prices(const Prices& prices, ampora::utc::Day day, const Zone& zone)
{
    if (prices.zone != zone.code() || prices.country.size() != 2 || prices.country != zone.country()
        || prices.from != day || prices.to != day || prices.unit != "EUR/MWh")
        return ampora::fail("zenthal returned a different zone, country, date range or price unit.");
    HourlyDay slots;
    std::array<bool, 24> seen {};
    for (const Hour& hour : prices.hours) {
        if (ampora::utc::day_of(hour.ts) != day)
            continue;
        if (hour.currency != "EUR")
            return ampora::fail("zenthal labels the series EUR/MWh but reports hourly currency "
                + currency_named(hour.currency) + ". No prices were saved.");
        auto since_midnight = hour.ts - day;
        if (since_midnight % std::chrono::hours(1) != std::chrono::system_clock::duration::zero())
            return ampora::fail("zenthal returned an unexpected price interval.");
        auto value = TRY(price(hour.price));
        auto h = static_cast<size_t>(std::chrono::duration_cast<std::chrono::hours>(since_midnight).count());
        if (!seen[h]) {
            seen[h] = true;
            slots[h] = value;
        } else if (!same_price(slots[h], value)) {
            return ampora::fail("zenthal returned conflicting prices for one hour.");
        }
    }
    return slots;
}

ampora::Result<HourlyDay> dated(ampora::utc::Day day, const Zone& zone)
{
    auto body = TRY(fetch(prices_url(day, zone)));
    auto prices = TRY(read_prices(body));
    return hourly_prices(prices, day, zone);
}

ampora::Result<LatestPrices> summary(const Summary& summary, const ampora::Clock& clock)
{
    auto day = ampora::utc::parse_day(summary.date);
    if (!day && ampora::utc::parse_rfc3339(summary.date))
        day = ampora::utc::parse_day(std::string_view(summary.date).substr(0, 10));
    if (!day)
        return ampora::fail(std::string(unrecognised_text));
    LatestPrices latest;
    latest.day = ampora::utc::format_day(*day);
    for (const SummaryRow& row : summary.zones) {
        if (!zone_code_text(row.zone))
            return ampora::fail(std::string(unrecognised_text));
        auto average = TRY(price(row.avgPriceEur));
        auto [at, added] = latest.zones.try_emplace(row.zone, average);
        if (!added && !same_price(at->second, average))
            return ampora::fail("zenthal returned conflicting prices for one zone.");
    }
    if (latest.zones.empty())
        return ampora::fail("zenthal returned no zones for its latest summary.");
    latest.retrievedAt = ampora::utc::format_rfc3339_offset(clock.now());
    return latest;
}

ampora::Result<LatestPrices> latest_prices(const ampora::Clock& clock)
{
    auto body = TRY(fetch(base_url() + "/api/v1/summary/latest"));
    return summary(TRY(read_summary(body)), clock);
}

std::vector<SourceResponse> live_price_worker(const Zone& zone, ampora::utc::Day day, const ampora::Clock& clock)
{
    std::string url = prices_url(day, zone);
    std::string name = "zenthal · " + std::string(zone.code());
    auto hours = dated(day, zone);
    if (!hours)
        return { SourceResponse { std::unexpected(std::move(hours).error()), "zenthal", std::move(name), url } };
    return { SourceResponse {
        std::vector<Reading> { mean_price_reading(zone, day, *hours, clock) }, "zenthal", std::move(name), url } };
}

}
