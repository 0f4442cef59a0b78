// Reading the companion's day answer.
#include "energy/snapshot/entsoe_capture.h"

#include "platform/json/record_reader.h"

#include <utility>

namespace quillon_lib::energy_snapshot::dated {

namespace record = ampora::json::record;

namespace {

record::Read<EntsoeCapture> read_capture(const ampora::json::Value& value)
{
    EntsoeCapture capture;
    // The first part that does not read ends the walk and the error is passed on, so a half-filled
    // capture is never returned.
    TRY(record::fields(value, "struct EntsoeCapture", {},
        [&](std::string_view key, const ampora::json::Value& member) -> record::Read<void> {
            if (key == "electricity") {
                capture.electricity = TRY(read_optional_electricity_feed(member));
            } else if (key == "prices") {
                capture.prices = TRY(read_optional_price_feed(member));
            } else if (key == "warning") {
                capture.warning = TRY(record::optional_text(member, {}));
            } else if (key == "boards") {
                // Null is filtered out before list() sees it and leaves boards unset, whereas an
                // empty array gives a list that is present with no boards in it.
                if (!member.is_null())
                    capture.boards = TRY(record::list<generation::Board>(member, generation::read_board));
            } else if (key == "marketBoard") {
                // Kept as raw JSON without a look inside; skipping null here is what keeps the
                // field from ever holding null.
                if (!member.is_null())
                    capture.marketBoard = member;
            }
            return {};
        }));
    return capture;
}

}

ampora::Result<EntsoeCapture> read_entsoe_capture(std::string_view text)
{
    return record::parse<EntsoeCapture>(
        text, [](const ampora::json::Value& value, const record::Path&) { return read_capture(value); });
}

// The other four parts stay unset, so a failed run never brings figures along with its warning.
EntsoeCapture entsoe_warning(std::string text)
{
    EntsoeCapture capture;
    capture.warning = std::move(text);
    return capture;
}

}
