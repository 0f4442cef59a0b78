// The projections client: sign-in, data requests, the projection text and the capture's readings.
#include "energy/sources/netz_projection.h"

#include "energy/services/direct_addresses.h"
#include "energy/services/provider_keys.h"
#include "energy/sources/keyed_curl.h"
#include "platform/text/trim.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quillon_lib::netztransparenz {

namespace {

using ampora::keychain::Secret;
using energy_snapshot::supplemental::KeyedFailure;

constexpr std::string_view format_text = "Netztransparenz returned an unexpected projection format.";
constexpr std::string_view denied_text
    = "Netztransparenz denied access. Check the client ID and secret in Settings → API "
      "keys. Check the client's access in the Netztransparenz portal.";
constexpr std::string_view invalid_token_text = "Netztransparenz returned an invalid access token.";

ampora::Error format_error() { return ampora::Error { std::string(format_text) }; }

std::optional<uint16_t> status_number(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

// Only ASCII letters and digits stay; every other byte becomes "%XX".
void append_form_value(Secret& body, std::string_view value)
{
    constexpr char hex[] = "0123456789ABCDEF";
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            body.push_back(c);
        } else {
            body.push_back('%');
            body.push_back(hex[byte >> 4]);
            body.push_back(hex[byte & 0xF]);
        }
    }
}

bool token_text(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letter && std::string_view("-._~+/=").find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

bool bearer(std::string_view type)
{
    constexpr std::string_view word = "bearer";
    return type.size() == word.size() && std::ranges::equal(type, word, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

ampora::Result<Token> read_token(std::string& body)
{
    auto value = ampora::json::read(body);
    ampora::keychain::wipe_string(body);
    if (!value || !value->is_object())
        return ampora::fail("Netztransparenz returned an invalid sign-in response.");
    auto access = value->find("access_token");
    auto type = value->find("token_type");
    if (access == value->end() || type == value->end() || !access->is_string() || !type->is_string())
        return ampora::fail("Netztransparenz returned an invalid sign-in response.");
    auto& access_text = access->get_ref<std::string&>();
    Token token { Secret::adopt(std::move(access_text)), type->get<std::string>() };
    if (!bearer(token.token_type) || !token_text(token.access_token.view()))
        return ampora::fail(std::string(invalid_token_text));
    return token;
}

std::vector<std::string_view> cells_of(std::string_view line)
{
    std::vector<std::string_view> cells;
    size_t at = 0;
    while (true) {
        size_t end = line.find(';', at);
        cells.push_back(ampora::text::trim(line.substr(at, end == std::string_view::npos ? end : end - at)));
        if (end == std::string_view::npos)
            return cells;
        at = end + 1;
    }
}

// The text's non-blank lines, after any byte-order marks.
std::vector<std::string_view> lines_of(std::string_view text)
{
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    while (text.starts_with(mark))
        text.remove_prefix(mark.size());
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
        if (!ampora::text::trim(line).empty())
            lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return lines;
}

bool two_digits(std::string_view text)
{
    return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9';
}

bool all_digits(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool no_value_mark(std::string_view cell)
{
    if (cell.size() != 4)
        return false;
    std::string lower(cell);
    for (char& c : lower)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower == "n.a." || lower == "n.e.";
}

std::string failure_text(KeyedFailure failure)
{
    if (failure == KeyedFailure::NotStarted)
        return "Could not start the Netztransparenz request.";
    if (failure == KeyedFailure::WaitFailed)
        return "The Netztransparenz request failed.";
    return std::string(unreachable_text);
}

std::optional<Secret> key_of(energy_snapshot::KeyOwner owner) { return energy_snapshot::provider_key(owner); }

}

const FuelFacts& facts_of(Fuel fuel) { return fuel_table[static_cast<size_t>(fuel)]; }

std::string_view product_name(Product product)
{
    return product == Product::Betrieblich ? "betrieblich" : "qualitaetsgesichert";
}

ampora::json::Value Projection::to_json() const
{
    ampora::json::Value out = ampora::json::Value::object();
    out["day"] = ampora::utc::format_day(day);
    out["sourceUrl"] = sourceUrl;
    out["retrievedAt"] = retrievedAt;
    out["interval"] = interval ? ampora::json::Value(*interval) : ampora::json::Value(nullptr);
    ampora::json::Value list = ampora::json::Value::array();
    for (const Area& area : areas) {
        ampora::json::Value values = ampora::json::Value::array();
        for (const auto& value : area.values)
            values.push_back(ampora::json::number_or_null(value));
        ampora::json::Value entry = ampora::json::Value::object();
        entry["operator"] = area.operator_name;
        entry["values"] = std::move(values);
        list.push_back(std::move(entry));
    }
    out["areas"] = std::move(list);
    return out;
}

ampora::Result<Exchanged> exchange(std::optional<std::string_view> url, Secret body)
{
    std::vector<std::string> arguments { "--disable", "--silent", "--proto", "=https", "--max-time", "18",
        "--max-filesize", std::to_string(answer_limit), "--write-out", "\n%{http_code}" };
    if (url) {
        arguments.insert(arguments.end(), { "--header", "@-", "--header", "Accept: text/plain", std::string(*url) });
    } else {
        arguments.insert(arguments.end(),
            { "--data-binary", "@-", energy_snapshot::direct_addresses().netz_identity + "/users/connect/token" });
    }
    auto output
        = energy_snapshot::supplemental::run_keyed_curl({ std::move(arguments), std::move(body), answer_limit });
    if (!output)
        return ampora::fail(failure_text(output.error()));
    if (!ampora::utf8::valid(*output))
        return std::unexpected(format_error());
    auto answer = energy_snapshot::supplemental::split_status(*output);
    std::optional<uint16_t> status = answer ? status_number(answer->status) : std::nullopt;
    if (!status)
        return std::unexpected(format_error());
    Exchanged exchanged { *status, std::string(answer->body) };
    ampora::keychain::wipe_string(*output);
    return exchanged;
}

ampora::Result<Token> sign_in(const std::optional<Secret>& client_id, const std::optional<Secret>& secret)
{
    if (!client_id)
        return ampora::fail("Add the Netztransparenz client ID in Settings → API keys.");
    if (!secret)
        return ampora::fail("Add the Netztransparenz client secret in Settings → API keys.");
    Secret body;
    body.reserve(64 + 3 * (client_id->size() + secret->size()));
    body.append("grant_type=client_credentials&client_id=");
    append_form_value(body, client_id->view());
    body.append("&client_secret=");
    append_form_value(body, secret->view());
    auto answer = TRY(netztransparenz::exchange(std::nullopt, std::move(body)));
    if (answer.status == 400 || answer.status == 401 || answer.status == 403) {
        ampora::keychain::wipe_string(answer.body);
        return ampora::fail(std::string(denied_text));
    }
    if (answer.status == 200)
        return read_token(answer.body);
    ampora::keychain::wipe_string(answer.body);
    return ampora::fail(
        "Netztransparenz sign-in failed (HTTP " + std::to_string(answer.status) + "). Try again later.");
}

ampora::Result<std::string> data_url(ampora::utc::Day day, Fuel fuel, Product product)
{
    ampora::utc::Day next = day + std::chrono::days(1);
    if (!std::chrono::year_month_day(next).ok() || std::chrono::year_month_day(next).year() > std::chrono::year(9999))
        return ampora::fail("Invalid end date.");
    return energy_snapshot::direct_addresses().netz_data + "/api/v1/data/onlinehochrechnung/"
        + std::string(facts_of(fuel).segment) + "/" + std::string(product_name(product)) + "/"
        + ampora::utc::format_day(day) + "T00:00:00/" + ampora::utc::format_day(next) + "T00:00:00";
}

ampora::Result<Projection> read(
    ampora::utc::Day day, std::string_view url, const Token& token, const ampora::Clock& clock)
{
    Secret header;
    header.reserve(token.access_token.size() + 23);
    header.append("Authorization: Bearer ");
    header.append(token.access_token.view());
    header.push_back('\n');
    auto answer = TRY(netztransparenz::exchange(url, std::move(header)));
    if (answer.status == 200)
        return projection(day, url, answer.body, clock);
    if (answer.status == 204)
        return projection(day, url, "", clock);
    if (answer.status == 401 || answer.status == 403)
        return ampora::fail(std::string(denied_text));
    if (answer.status == 429)
        return ampora::fail("Netztransparenz reached its request limit. Try again later.");
    return ampora::fail(
        "Netztransparenz could not serve this projection (HTTP " + std::to_string(answer.status) + ").");
}

ampora::Result<Projection> load(ampora::utc::Day day, std::string_view url, const std::optional<Secret>& client_id,
    const std::optional<Secret>& secret, const ampora::Clock& clock)
{
    Token token = TRY(sign_in(client_id, secret));
    return read(day, url, token, clock);
}

ampora::Result<Projection> projection(
    ampora::utc::Day day, std::string_view url, std::string_view text, const ampora::Clock& clock)
{
    Projection out { day, std::string(url), ampora::utc::format_rfc3339_offset(clock.now()), std::nullopt, {} };
    for (std::string_view name : operators)
        out.areas.push_back({ std::string(name), {} });
    std::vector<std::string_view> lines = lines_of(text);
    if (lines.empty())
        return out;
    std::vector<std::string_view> header = cells_of(lines.front());
    auto column = [&](std::string_view name) -> std::optional<size_t> {
        auto found = std::ranges::find(header, name);
        return found == header.end() ? std::nullopt : std::optional<size_t>(found - header.begin());
    };
    auto date = column("Datum");
    auto from = column("von");
    auto to = column("bis");
    auto zone_from = column("Zeitzone von");
    auto zone_to = column("Zeitzone bis");
    std::array<std::optional<size_t>, 4> area_columns;
    for (size_t at = 0; at < operators.size(); ++at)
        area_columns[at] = column(std::string(operators[at]) + " (MW)");
    if (!date || !from || !to || !zone_from || !zone_to
        || std::ranges::any_of(area_columns, [](const auto& found) { return !found; }))
        return std::unexpected(format_error());
    std::array<bool, 96> used {};
    for (size_t at = 1; at < lines.size(); ++at) {
        std::vector<std::string_view> cells = cells_of(lines[at]);
        if (cells.size() != header.size() || cells[*zone_from] != "UTC" || cells[*zone_to] != "UTC")
            return std::unexpected(format_error());
        auto row_day = ampora::utc::parse_day(cells[*date]);
        if (!row_day)
            return std::unexpected(format_error());
        if (*row_day != day)
            continue;
        auto start = minute(cells[*from]);
        auto end = minute(cells[*to]);
        if (!start || !end)
            return std::unexpected(format_error());
        unsigned last = *end == 0 ? 1440 : *end;
        if (last <= *start)
            return std::unexpected(format_error());
        unsigned length = last - *start;
        if ((length != 15 && length != 60) || *start % length != 0 || used[*start / 15])
            return std::unexpected(format_error());
        used[*start / 15] = true;
        if (!out.interval) {
            out.interval = length;
            for (Area& area : out.areas)
                area.values.assign(1440 / length, std::nullopt);
        } else if (*out.interval != length) {
            return std::unexpected(format_error());
        }
        for (size_t area = 0; area < out.areas.size(); ++area)
            out.areas[area].values[*start / length] = TRY(mw(cells[*area_columns[area]]));
    }
    return out;
}

std::optional<unsigned> minute(std::string_view text)
{
    size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view hours = text.substr(0, colon);
    std::string_view minutes = text.substr(colon + 1);
    if (!two_digits(hours) || !two_digits(minutes))
        return std::nullopt;
    unsigned h = static_cast<unsigned>((hours[0] - '0') * 10 + (hours[1] - '0'));
    unsigned m = static_cast<unsigned>((minutes[0] - '0') * 10 + (minutes[1] - '0'));
    if (h > 24 || m > 59 || (h == 24 && m != 0))
        return std::nullopt;
    return h * 60 + m;
}

ampora::Result<std::optional<double>> mw(std::string_view cell)
{
    if (cell.empty() || no_value_mark(cell))
        return std::optional<double>();
    std::string_view rest = cell;
    if (rest.starts_with('-'))
        rest.remove_prefix(1);
    size_t comma = rest.find(',');
    std::string_view whole = rest.substr(0, comma);
    std::string_view fraction = comma == std::string_view::npos ? "0" : rest.substr(comma + 1);
    if (!all_digits(fraction))
        return std::unexpected(format_error());
    size_t dot = whole.find('.');
    if (!all_digits(whole.substr(0, dot)))
        return std::unexpected(format_error());
    if (dot != std::string_view::npos) {
        if (dot > 3)
            return std::unexpected(format_error());
        for (size_t at = dot; at != std::string_view::npos;) {
            size_t next = whole.find('.', at + 1);
            std::string_view group = whole.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
            if (group.size() != 3 || !all_digits(group))
                return std::unexpected(format_error());
            at = next;
        }
    }
    std::string plain;
    for (char c : cell) {
        if (c != '.')
            plain.push_back(c == ',' ? '.' : c);
    }
    double value = 0;
    auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::unexpected(format_error());
    return std::optional<double>(value);
}

std::optional<Secret> client_id() { return key_of(energy_snapshot::KeyOwner::NetzClientId); }

std::optional<Secret> client_secret() { return key_of(energy_snapshot::KeyOwner::NetzClientSecret); }

std::vector<CaptureProduct> capture(
    ampora::utc::Day day, std::optional<std::string_view> scope, const ampora::Clock& clock)
{
    auto token = sign_in(client_id(), client_secret());
    std::vector<CaptureProduct> products;
    for (const FuelFacts& facts : fuel_table) {
        if (scope && *scope != facts.capture_key)
            continue;
        auto url = data_url(day, facts.fuel, Product::Betrieblich);
        if (!url) {
            products.push_back(
                { std::unexpected(std::move(url).error()), std::nullopt, facts.capture_key, facts.capture_name });
            continue;
        }
        ampora::Result<Projection> result
            = token ? read(day, *url, *token, clock) : ampora::Result<Projection>(std::unexpected(token.error()));
        products.push_back({ std::move(result), std::move(*url), facts.capture_key, facts.capture_name });
    }
    return products;
}

std::vector<energy_snapshot::supplemental::SourceResponse> projections_worker(
    ampora::utc::Day day, std::optional<std::string_view> scope, const ampora::Clock& clock)
{
    std::vector<energy_snapshot::supplemental::SourceResponse> responses;
    for (CaptureProduct& product : capture(day, scope, clock)) {
        ampora::Result<std::vector<energy_snapshot::supplemental::Reading>> readings = product.result
            ? ampora::Result<std::vector<energy_snapshot::supplemental::Reading>>(
                energy_snapshot::supplemental::netz_readings(product.key, *product.result))
            : std::unexpected(std::move(product.result).error());
        responses.push_back(
            { std::move(readings), std::string(product.key), std::string(product.name), std::move(product.url) });
    }
    return responses;
}

}

namespace quillon_lib::energy_snapshot::supplemental {

std::vector<Reading> netz_readings(std::string_view key, const netztransparenz::Projection& projection)
{
    if (!projection.interval)
        return {};
    const unsigned interval = *projection.interval;
    const std::string day = ampora::utc::format_day(projection.day);
    const std::string method = day >= "2015-01-01"
        ? "The estimates include generation prevented by curtailment."
        : "The pre-2015 method uses electricity fed into the grid and marketed by TSOs or direct marketers.";
    std::vector<Reading> readings;
    for (const netztransparenz::Area& area : projection.areas) {
        Reading reading;
        reading.source = std::string(key);
        reading.place = area.operator_name;
        reading.metric = "operationalProjection";
        reading.label = "Projected energy";
        double sum = 0;
        for (const auto& value : area.values) {
            if (value) {
                sum += *value;
                ++reading.present;
            }
        }
        if (reading.present > 0)
            reading.value = sum * interval / 60.0;
        reading.unit = "MWh";
        reading.day = day;
        reading.basis = area.operator_name + " control area · 00:00–24:00 UTC · " + std::to_string(interval)
            + "-minute intervals";
        reading.expected = area.values.size();
        reading.revisions = { "Operational (provisional)" };
        reading.url = projection.sourceUrl;
        reading.termsUrl = direct_addresses().netz_web + "/de-de/Impressum";
        reading.retrievedAt = projection.retrievedAt;
        reading.note = "Netztransparenz operational projection. " + method
            + " Each control-area total uses only reported MW intervals multiplied by duration.";
        readings.push_back(std::move(reading));
    }
    return readings;
}

}
