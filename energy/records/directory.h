// The built-in country directory and the building blocks every capture assembles its snapshot from.
#pragma once

#include "energy/records/snapshot.h"
#include "platform/error.h"

#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot {

// The built-in directory text: one "code,name,region" line per country, in code order.
std::string_view directory_text();

// The country table of a directory text; the built-in one unless a text is given. Parsed afresh on
// every call.
[[nodiscard]] ampora::Result<CountryTable> catalogue();
[[nodiscard]] ampora::Result<CountryTable> catalogue(std::string_view text);

// A publisher's spelling of the United Kingdom ("UK", "GB*") as "GB"; any other code unchanged.
[[nodiscard]] std::string_view normal_country_code(std::string_view code);

// The entry of a feed's country code ("UK" and "GB*" are "GB"), created in region "Other Europe"
// under `name` when the table lacks it; "Invalid country code: <code>" for anything but two
// upper-case letters.
[[nodiscard]] ampora::Result<Country*> country(CountryTable& table, std::string_view code, std::string_view name);

// The text itself when it is a real "%Y-%m-%d" day; "Invalid observation day: <day>" otherwise.
[[nodiscard]] ampora::Result<std::string> day(std::string_view text);

// The provenance record of a feed read from the data proxy at `path` (no query) for `date`.
enum class SampleData { No, Yes };
[[nodiscard]] ampora::Result<EnergySource> source(std::string_view key, std::string_view name, std::string_view date,
    std::string_view path, SampleData sample, std::string_view attribution);

}
