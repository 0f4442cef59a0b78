// Writing and reading a day of reported generation.
#include "energy/records/generation_day.h"

#include <array>
#include <cmath>

namespace quillon_lib::energy_snapshot::generation {

namespace json = ampora::json;
namespace record = ampora::json::record;

namespace {

// Indexed by the numeric value of Coverage, so the order must match the enumerators: SharedArea is
// 3 and gives "shared-area". read_coverage turns a position back into an enumerator, so moving a
// name here alone would change the meaning of stored days without an error.
constexpr std::array<std::string_view, 6> coverage_names
    = { "complete", "partial", "missing", "shared-area", "outside-coverage", "unavailable" };

}

// The index is not checked, so the argument must be one of the six enumerators.
std::string_view coverage_name(Coverage coverage) { return coverage_names[static_cast<size_t>(coverage)]; }

record::Read<Coverage> read_coverage(const json::Value& value)
{
    auto text = TRY(record::text(value, {}));
    // The match is exact and case-sensitive; text that matches no name fails with the accepted
    // names listed.
    for (size_t i = 0; i < coverage_names.size(); ++i) {
        if (text == coverage_names[i])
            return static_cast<Coverage>(i);
    }
    return record::fail(json::unknown_variant(text, coverage_names), {});
}

void write(json::TextWriter& out, const GenerationDay& day)
{
    out.begin_object();
    out.key("date");
    out.string(day.date);
    // This key is written even when the day has no total, unlike a country's optional members,
    // which are left out.
    out.key("gwh");
    out.number(day.gwh);
    out.key("completeZones");
    out.unsigned_number(day.completeZones);
    out.key("expectedZones");
    out.unsigned_number(day.expectedZones);
    out.key("coverage");
    out.string(coverage_name(day.coverage));
    out.key("sourceUrl");
    out.string(day.sourceUrl);
    out.end_object();
}

json::Value to_value(const GenerationDay& day)
{
    json::Value value = json::Value::object();
    value["completeZones"] = day.completeZones;
    value["coverage"] = coverage_name(day.coverage);
    value["date"] = day.date;
    value["expectedZones"] = day.expectedZones;
    value["gwh"] = json::number_or_null(day.gwh);
    value["sourceUrl"] = day.sourceUrl;
    return value;
}

namespace {

// Reads member `index` (in written order) of a day into `day`.
record::Read<void> read_day_member(size_t index, const json::Value& member, GenerationDay& day)
{
    // The case numbers are positions in generation_day_members. The array form passes its element
    // index straight in and the object form looks the index up by key, so the two lists must
    // change together.
    switch (index) {
    case 0:
        day.date = TRY(record::text(member, {}));
        break;
    case 1:
        day.gwh = TRY(record::optional_number(member, {}));
        break;
    case 2:
        day.completeZones = TRY(record::unsigned_integer(member, "u64", {}));
        break;
    case 3:
        day.expectedZones = TRY(record::unsigned_integer(member, "u64", {}));
        break;
    case 4:
        day.coverage = TRY(read_coverage(member));
        break;
    // Both callers keep the index below six, so only position 5, the source URL, arrives here.
    default:
        day.sourceUrl = TRY(record::text(member, {}));
        break;
    }
    return {};
}

constexpr std::array<std::string_view, 6> generation_day_members
    = { "date", "gwh", "completeZones", "expectedZones", "coverage", "sourceUrl" };

}

record::Read<GenerationDay> read_generation_day(const json::Value& value)
{
    GenerationDay day;
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            // Elements are read in order, so a bad element among the first six is reported before
            // a surplus seventh one.
            if (i >= generation_day_members.size())
                return record::fail("trailing characters", {});
            record::Read<void> read = read_day_member(i, value[i], day);
            if (!read)
                return record::nest(std::move(read).error(), i);
        }
        // gwh may be left out only in the object form.
        if (value.size() < generation_day_members.size())
            return record::fail(
                "invalid length " + std::to_string(value.size()) + ", expected struct GenerationDay with 6 elements",
                {});
        return day;
    }
    // gwh is missing from this list of required names, so an object without it still reads and the
    // day keeps an empty total.
    TRY(record::fields(value, "struct GenerationDay",
        { "date", "completeZones", "expectedZones", "coverage", "sourceUrl" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            // Finds the position that read_day_member expects. A key that is not among the six
            // falls out of the loop and is skipped without a fault.
            for (size_t i = 0; i < generation_day_members.size(); ++i) {
                if (key == generation_day_members[i])
                    return read_day_member(i, member, day);
            }
            return {};
        }));
    return day;
}

}
