// The tables' bytes, placed by the assembler, and the CSV rule they share.
#include "energy/sources/built_in_tables.h"
#include "platform/embed/embedded_file.h"

#include <charconv>

AMPORA_EMBED_FILE(ampora_nve_reservoir, AMPORA_SUPPLEMENTAL_DATA "/nve-reservoir.csv");
AMPORA_EMBED_FILE(ampora_pecd_normals, AMPORA_SUPPLEMENTAL_DATA "/pecd-normals.csv");
AMPORA_EMBED_FILE(ampora_desnz_fuel, AMPORA_SUPPLEMENTAL_DATA "/desnz-fuel.csv");

namespace quillon_lib::energy_snapshot::supplemental {

std::string_view nve_reservoir_table() { return AMPORA_EMBEDDED_BYTES(ampora_nve_reservoir); }
std::string_view pecd_normals_table() { return AMPORA_EMBEDDED_BYTES(ampora_pecd_normals); }
std::string_view desnz_fuel_table() { return AMPORA_EMBEDDED_BYTES(ampora_desnz_fuel); }

namespace csv {

std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    for (;;) {
        size_t comma = line.find(',');
        out.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos)
            return out;
        line.remove_prefix(comma + 1);
    }
}

std::optional<double> number(std::string_view field)
{
    double value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

std::optional<uint64_t> count(std::string_view field)
{
    if (field.starts_with('+'))
        field.remove_prefix(1);
    uint64_t value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

}

}
