// The tables' bytes, placed by the assembler, and the CSV rule they share.
#include "energy/sources/built_in_tables.h"

#include <charconv>

#define AMPORA_SUPPLEMENTAL_TABLE(name, path)                                                               \
    asm(".section .rodata\n.balign 16\n.global " #name "\n" #name ":\n.incbin \"" path "\"\n.global " #name \
        "_end\n" #name "_end:\n.byte 0\n.previous\n");
AMPORA_SUPPLEMENTAL_TABLE(ampora_nve_reservoir, AMPORA_SUPPLEMENTAL_DATA "/nve-reservoir.csv")
AMPORA_SUPPLEMENTAL_TABLE(ampora_pecd_normals, AMPORA_SUPPLEMENTAL_DATA "/pecd-normals.csv")
AMPORA_SUPPLEMENTAL_TABLE(ampora_desnz_fuel, AMPORA_SUPPLEMENTAL_DATA "/desnz-fuel.csv")

extern "C" const char ampora_nve_reservoir[], ampora_nve_reservoir_end[];
extern "C" const char ampora_pecd_normals[], ampora_pecd_normals_end[];
extern "C" const char ampora_desnz_fuel[], ampora_desnz_fuel_end[];

namespace quillon_lib::energy_snapshot::supplemental {

std::string_view nve_reservoir_table() { return { ampora_nve_reservoir, ampora_nve_reservoir_end }; }
std::string_view pecd_normals_table() { return { ampora_pecd_normals, ampora_pecd_normals_end }; }
std::string_view desnz_fuel_table() { return { ampora_desnz_fuel, ampora_desnz_fuel_end }; }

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
