// One delayed futures trade as the futures reader reports it.
#pragma once

#include "platform/json/record_reader.h"
#include "platform/json/text_writer.h"

#include <string>

namespace quillon_lib::energy_snapshot::eex {

// Every member except the price is text, dates and times included, so this type checks no formats.
struct Trade {
    std::string isin;
    std::string productCode;
    std::string product;
    std::string tenor;
    std::string deliveryStart;
    std::string settlement;
    std::string commodity;
    std::string tradeTime;
    double price = 0;
    std::string unit;

    // Compares member by member and exactly: "2027-01-01" equals only the same characters, and a
    // trade whose price is NaN is not even equal to itself.
    friend bool operator==(const Trade&, const Trade&) = default;
};

void write(ampora::json::TextWriter& out, const Trade& trade);
ampora::json::Value to_value(const Trade& trade);
ampora::json::record::Read<Trade> read_trade(const ampora::json::Value& value);

}
