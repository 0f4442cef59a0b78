// The period of a reading-history request and the dated texts it holds.
#pragma once

#include "platform/error.h"
#include "platform/time/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::library::energy::history {

// The first and the last day, both included, compared as texts.
struct Period {
    std::string from;
    std::string to;

    bool holds(std::string_view text) const { return text >= from && text <= to; }
};

// Checks `from`, then `to`, as capturable days; then, when given, that `from` is not before
// `earliest` ("Choose <earliest> or later for this source."); then that the period is 1 to 90 days.
[[nodiscard]] ampora::Result<Period> checked_period(std::string_view from, std::string_view to,
    const ampora::Clock& clock, std::optional<std::string_view> earliest = std::nullopt);

// The first ten bytes of a text, when it has ten and the cut does not split a character.
[[nodiscard]] inline std::optional<std::string_view> day_of_text(std::string_view text)
{
    if (text.size() < 10)
        return std::nullopt;
    if (text.size() > 10 && (static_cast<unsigned char>(text[10]) & 0xC0) == 0x80)
        return std::nullopt;
    return text.substr(0, 10);
}

}
