// Generation-context addresses: the day is checked first, then the country.
#include "energy/catalogue/generation_context/url.h"

#include "energy/records/dated.h"
#include "energy/services/direct_addresses.h"
#include "tests/fakes/keyed_sources.h"

#include <gtest/gtest.h>

namespace quillon_lib::generation_context {
namespace {

TEST(GenerationContextUrl, BuildsTheAddressOrNamesWhatIsWrong)
{
    ampora::fakes::AddressesAre addresses(
        [](energy_snapshot::DirectAddresses& set) { set.public_power = "https://power.example"; });
    ampora::ManualClock clock;
    clock.set(std::chrono::sys_days { std::chrono::year { 2026 } / 3 / 15 });

    EXPECT_EQ(url("de", "2026-03-14", clock).value(),
        "https://power.example/v2/public_power?country=de&start=2026-03-14T00%3A00%3A00Z&end=2026-03-14T23%3A59%3A59Z");
    for (std::string_view country : { "DE", "d", "deu", "eu", "d1", "" })
        EXPECT_EQ(url(country, "2026-03-14", clock).error().message, "Choose a supported country.") << country;
    auto malformed = url("DE", "2026-3-14", clock);
    auto future = url("de", "2026-03-16", clock);
    EXPECT_NE(malformed.error().message, "Choose a supported country.");
    EXPECT_EQ(
        malformed.error().message, energy_snapshot::dated::validate_requested_day("2026-3-14", clock).error().message);
    EXPECT_EQ(
        future.error().message, energy_snapshot::dated::validate_requested_day("2026-03-16", clock).error().message);
}

}
}
