// The ENTSO-E Transparency Platform's XML answers, read into time series of fixed-length intervals.
#pragma once

#include "platform/error.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace ampora::companion {

using Minutes = std::chrono::sys_time<std::chrono::minutes>;

// One interval of a series with its reported value (MW, or EUR/MWh for prices).
struct Interval {
    Minutes start;
    std::chrono::minutes length;
    double value = 0;
};

struct TimeSeries {
    // The mRID of whichever domain elements the series names; empty where it names none.
    std::string in_domain;
    std::string out_domain;
    std::string in_bidding_zone;
    std::string out_bidding_zone;
    std::string psr_type;
    std::string currency;
    // The order of series that publish one area and day more than once; 1 where not given.
    int sequence = 1;
    std::vector<Interval> intervals;
};

enum class Answer { Data, NoData };

struct EntsoeDocument {
    Answer answer = Answer::Data;
    std::vector<TimeSeries> series;
};

// The span a request asked about. What an answer says outside it is not read: a curve is expanded only over
// these slots, so an answer's claimed period never decides how much is held.
struct AskedWindow {
    Minutes begin;
    Minutes end;
};

// The largest answer read; a longer one is refused rather than parsed.
inline constexpr size_t max_document_bytes = 32U << 20;
// The most intervals kept from one answer: a day's generation by type at quarter hours is a few thousand.
inline constexpr size_t max_document_intervals = 200'000;

// Reads a GL_MarketDocument, a Publication_MarketDocument or an Acknowledgement_MarketDocument (reason 999
// is an answer without data), keeping the intervals that start inside `asked`. Refuses document type
// declarations and entities (never expanded), deep nesting, oversized text and intervals it cannot place.
[[nodiscard]] Result<EntsoeDocument> read_entsoe_document(std::string_view xml, AskedWindow asked);

}
