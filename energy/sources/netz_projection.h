// The German transmission operators' online projections of solar and wind generation per control
// area, from their joint transparency platform: one client-credentials sign-in, then the day's
// projection text of each fuel. Client ID, secret and access token reach curl only on its
// standard input.
#pragma once

#include "energy/sources/supplemental_load.h"
#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/keychain/secret.h"
#include "platform/time/clock.h"
#include "platform/time/utc.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::netztransparenz {

inline constexpr size_t answer_limit = 262144;
inline constexpr std::string_view unreachable_text = "Cannot reach Netztransparenz. Try again later.";

enum class Fuel { Solar, WindOnshore, WindOffshore };

struct FuelFacts {
    Fuel fuel;
    // What the command accepts.
    std::string_view json_name;
    // What the data service expects in its path.
    std::string_view segment;
    // What a capture reports.
    std::string_view capture_key;
    std::string_view capture_name;
};

// In capture order.
inline constexpr std::array<FuelFacts, 3> fuel_table { {
    { Fuel::Solar, "solar", "Solar", "netzSolar", "Netztransparenz · Operational solar" },
    { Fuel::WindOnshore, "wind_onshore", "Windonshore", "netzWindOnshore",
        "Netztransparenz · Operational onshore wind" },
    { Fuel::WindOffshore, "wind_offshore", "Windoffshore", "netzWindOffshore",
        "Netztransparenz · Operational offshore wind" },
} };

const FuelFacts& facts_of(Fuel fuel);

// The operational (provisional) or the quality-assured projection; the name is also the path segment.
enum class Product { Betrieblich, Qualitaetsgesichert };
std::string_view product_name(Product product);

// An accepted sign-in answer, used for one command call or one capture.
struct Token {
    ampora::keychain::Secret access_token;
    std::string token_type;
};

inline constexpr std::array<std::string_view, 4> operators { "50Hertz", "Amprion", "TenneT TSO", "TransnetBW" };

// One control area: MW per interval of the UTC day, none where nothing was reported.
struct Area {
    std::string operator_name;
    std::vector<std::optional<double>> values;
};

struct Projection {
    ampora::utc::Day day;
    std::string sourceUrl;
    std::string retrievedAt;
    // 15 or 60 minutes; none when the answer held no row of the day.
    std::optional<unsigned> interval;
    // The four operators, in their fixed order.
    std::vector<Area> areas;

    ampora::json::Value to_json() const;
};

// One fuel's outcome inside a capture.
struct CaptureProduct {
    ampora::Result<Projection> result;
    std::optional<std::string> url;
    std::string_view key;
    std::string_view name;
};

struct Exchanged {
    uint16_t status = 0;
    std::string body;
};

// One request: the sign-in form when `url` is none, else a data request whose header line is
// `body`. Blocks for at most curl's 18 seconds.
[[nodiscard]] ampora::Result<Exchanged> exchange(std::optional<std::string_view> url, ampora::keychain::Secret body);

[[nodiscard]] ampora::Result<Token> sign_in(
    const std::optional<ampora::keychain::Secret>& client_id, const std::optional<ampora::keychain::Secret>& secret);

[[nodiscard]] ampora::Result<std::string> data_url(ampora::utc::Day day, Fuel fuel, Product product);

[[nodiscard]] ampora::Result<Projection> read(
    ampora::utc::Day day, std::string_view url, const Token& token, const ampora::Clock& clock);

// Signs in, then reads the projection at `url`.
[[nodiscard]] ampora::Result<Projection> load(ampora::utc::Day day, std::string_view url,
    const std::optional<ampora::keychain::Secret>& client_id, const std::optional<ampora::keychain::Secret>& secret,
    const ampora::Clock& clock);

// The data service's ";"-separated text read as the day's projection.
[[nodiscard]] ampora::Result<Projection> projection(
    ampora::utc::Day day, std::string_view url, std::string_view text, const ampora::Clock& clock);

// "HH:MM" as minutes since midnight; "24:00" is 1440.
[[nodiscard]] std::optional<unsigned> minute(std::string_view text);

// A German-format MW cell; "", "n.a." and "n.e." (any case) are no value.
[[nodiscard]] ampora::Result<std::optional<double>> mw(std::string_view cell);

// The client ID and secret: saved ones first, else the start-up environment's.
std::optional<ampora::keychain::Secret> client_id();
std::optional<ampora::keychain::Secret> client_secret();

// One sign-in, then the operational projection of each selected fuel, one after another.
[[nodiscard]] std::vector<CaptureProduct> capture(
    ampora::utc::Day day, std::optional<std::string_view> scope, const ampora::Clock& clock);

// The capture's projections worker: one answer per selected fuel.
[[nodiscard]] std::vector<energy_snapshot::supplemental::SourceResponse> projections_worker(
    ampora::utc::Day day, std::optional<std::string_view> scope, const ampora::Clock& clock);

}

namespace quillon_lib::energy_snapshot::supplemental {

// One reading per control area holding the day's projected energy in MWh; none without an interval.
[[nodiscard]] std::vector<Reading> netz_readings(std::string_view key, const netztransparenz::Projection& projection);

}
