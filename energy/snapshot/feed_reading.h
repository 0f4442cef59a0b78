// Reading one feed of a requested day into the capture: which of its two places (the direct
// service or the data proxy) the figures come from, whether they are for the day asked, and the
// feed's one result. A feed that fails leaves the countries as they were.
#pragma once

#include "energy/records/dated.h"
#include "energy/records/snapshot.h"
#include "energy/services/feeds.h"
#include "energy/snapshot/capture_worker.h"
#include "energy/snapshot/gas_capture.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillon_lib::energy_snapshot::dated {

inline constexpr std::string_view gas_worker_label = "gas provider worker";
inline constexpr std::string_view table_worker_label = "electricity table worker";

// A requested day's capture while its feeds are read, one after the other on the capture thread.
struct DayCapture {
    std::string day;
    CountryTable countries;
    std::vector<EnergySource> sources;
    std::vector<FeedResult> feedResults;
};

using GasWorker = CaptureWorker<std::expected<GasCapture, FeedNote>>;
using TableWorker = CaptureWorker<ampora::Result<ElectricityFeed>>;

// What the reader of one feed is handed.
struct Capture {
    // "storage" or "lng": the worker running `fetch_gas`, and the board input the feed fills.
    struct Gas {
        GasWorker* worker = nullptr;
        std::optional<ampora::json::Value>* slot = nullptr;
    };
    // "electricity": the direct run's table, and the proxy's table worker when one was started
    // (otherwise the table is fetched when it is needed).
    struct Electricity {
        std::optional<ElectricityFeed> direct;
        TableWorker* table = nullptr;
    };
    // "prices": the direct run's prices, the proxy's zone prices (a document, a failure text or not
    // fetched) and the board input a proxy feed fills when it is still empty.
    struct NotFetched { };
    using ZonePrices = std::variant<NotFetched, ampora::json::Value, std::string>;
    struct Prices {
        std::optional<PriceFeed> direct;
        ZonePrices zonePrices;
        std::optional<ampora::json::Value>* slot = nullptr;
    };

    std::variant<Gas, Electricity, Prices> parts;

    // Appends the feed's one result for `key`, at most one source, and may replace the countries
    // and fill a board input. Fails only when a worker it waits for ended abnormally.
    [[nodiscard]] static ampora::Result<void> read(DayCapture& capture, std::string_view key, Capture feed);
};

// The price step: `feed` applied to `countries` when it is for `day`, its attribution kept. The
// note says why it was not.
[[nodiscard]] std::optional<FeedNote> prices(
    std::string_view day, std::string& attribution, CountryTable& countries, const PriceFeed& feed);

}
