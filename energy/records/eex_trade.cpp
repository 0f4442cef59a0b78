// Writing and reading a delayed futures trade.
#include "energy/records/eex_trade.h"

#include <array>
#include <cmath>

namespace quillon_lib::energy_snapshot::eex {

namespace json = ampora::json;
namespace record = ampora::json::record;

namespace {

// The text members in written order; price comes between tradeTime and unit.
struct TradeText {
    // Name of the member in the JSON object.
    std::string_view key;
    // Pointer to member, which lets one loop reach each text field of a given `Trade`.
    std::string Trade::*member;
};
// Row order is the written order. "unit" must stay in the table, because both writers put the
// price out when they reach that row.
constexpr std::array<TradeText, 9> trade_texts
    = { { { "isin", &Trade::isin }, { "productCode", &Trade::productCode }, { "product", &Trade::product },
        { "tenor", &Trade::tenor }, { "deliveryStart", &Trade::deliveryStart }, { "settlement", &Trade::settlement },
        { "commodity", &Trade::commodity }, { "tradeTime", &Trade::tradeTime }, { "unit", &Trade::unit } } };

}

void write(json::TextWriter& out, const Trade& trade)
{
    out.begin_object();
    for (const auto& text : trade_texts) {
        // The price is a number and has no row of its own, so it is slipped in just before "unit".
        if (text.key == "unit") {
            out.key("price");
            out.number(trade.price);
        }
        out.key(text.key);
        out.string(trade.*text.member);
    }
    out.end_object();
}

json::Value to_value(const Trade& trade)
{
    json::Value value = json::Value::object();
    for (const auto& text : trade_texts) {
        // Same placement as in `write`, so the two must be changed together.
        if (text.key == "unit")
            value["price"] = json::number_or_null(trade.price);
        value[std::string(text.key)] = trade.*text.member;
    }
    return value;
}

record::Read<Trade> read_trade(const json::Value& value)
{
    Trade trade;
    // The names listed here are the keys of `trade_texts` plus "price"; a new text member needs
    // both a row there and a name here.
    TRY(record::fields(value, "struct Trade",
        { "isin", "productCode", "product", "tenor", "deliveryStart", "settlement", "commodity", "tradeTime", "price",
            "unit" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            // Handled before the search below, since no row of the table matches "price".
            if (key == "price") {
                trade.price = TRY(record::number(member, {}));
                return {};
            }
            for (const auto& text : trade_texts) {
                if (key == text.key) {
                    trade.*text.member = TRY(record::text(member, {}));
                    break;
                }
            }
            return {};
        }));
    return trade;
}

}
