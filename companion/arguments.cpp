// Reading the companion's command line.
#include "companion/arguments.h"

#include "platform/time/utc.h"

#include <array>
#include <utility>

namespace ampora::companion {

namespace {

constexpr std::string_view usage_text
    = "Usage: energy-provider YYYY-MM-DD all|prices|electricity|generationWeek, energy-provider market-board, "
      "or energy-provider eex [YYYY-MM-DD].";

Result<std::string> checked_day(std::string_view text)
{
    if (!utc::parse_day(text)) {
        return fail("Not a day: \"" + std::string(text) + "\". Give it as YYYY-MM-DD.", ErrorKind::InvalidInput);
    }
    return std::string(text);
}

Result<Scope> scope_named(std::string_view text)
{
    constexpr std::array<std::pair<std::string_view, Scope>, 4> scopes { {
        { "all", Scope::All },
        { "prices", Scope::Prices },
        { "electricity", Scope::Electricity },
        { "generationWeek", Scope::GenerationWeek },
    } };
    for (const auto& [name, scope] : scopes) {
        if (name == text) {
            return scope;
        }
    }
    return fail("Unknown scope \"" + std::string(text) + "\": use all, prices, electricity or generationWeek.",
        ErrorKind::InvalidInput);
}

}

Result<Arguments> parse_arguments(std::span<const std::string_view> arguments)
{
    if (arguments.size() == 1 && arguments[0] == "market-board") {
        return Arguments { .mode = Mode::MarketBoard };
    }
    if (!arguments.empty() && arguments[0] == "eex" && arguments.size() <= 2) {
        Arguments eex { .mode = Mode::Eex };
        if (arguments.size() == 2) {
            auto day = checked_day(arguments[1]);
            if (!day) {
                return fail(day.error());
            }
            eex.day = std::move(*day);
        }
        return eex;
    }
    if (arguments.size() != 2) {
        return fail(std::string(usage_text), ErrorKind::InvalidInput);
    }
    auto day = checked_day(arguments[0]);
    if (!day) {
        return fail(day.error());
    }
    auto scope = scope_named(arguments[1]);
    if (!scope) {
        return fail(scope.error());
    }
    return Arguments { .mode = Mode::Day, .day = std::move(*day), .scope = *scope };
}

}
