// The fake companion's answers for 2026-01-05 that the capture tests share.
#pragma once

#include "tests/fakes/energy_provider.h"

namespace ampora::testing {

// The day's answer (no prices or electricity, a warning about FR's load) and the market board's
// (one Austrian zone priced at 98.4 with its demand and gas fill).
inline fakes::FakeEnergyProvider& answer_day_and_board(fakes::FakeEnergyProvider& companion)
{
    companion.set(
        ".2026-01-05.out", R"({"prices": null, "electricity": null, "warning": "ENTSO-E load for FR: no answer."})");
    companion.set(".market-board.out",
        R"({"day": "2026-01-05", "mode": "stored-zones", "warnings": [],)"
        R"( "zones": [{"code": "AT", "price": {"value": 98.4}, "demand": {"value": 180.5}}],)"
        R"( "borders": [], "countries": [{"code": "AT", "gasFill": {"value": 78.42}}]})");
    return companion;
}

// The futures answer: one delayed Phelix Base year trade.
inline void answer_futures(fakes::FakeEnergyProvider& companion)
{
    companion.set(".eex.out",
        R"({"day": "2026-01-05", "partial": false, "error": false, "detail": "1 delayed trade.", "trades": [)"
        R"({"isin": "DE000A", "productCode": "F1BY", "product": "Phelix Base Year", "tenor": "Cal-27",)"
        R"( "deliveryStart": "2027-01-01", "settlement": "81.20", "commodity": "Power",)"
        R"( "tradeTime": "2026-01-05T10:00:00Z", "price": 81.5, "unit": "EUR/MWh"}]})");
}

}
