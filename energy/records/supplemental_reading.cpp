// Writing and reading a supplemental reading, members in one fixed order in every form.
#include "energy/records/supplemental_reading.h"

#include <cmath>

namespace quillon_lib::energy_snapshot::supplemental {

namespace json = ampora::json;
namespace records = ampora::json::record;

void write(json::TextWriter& out, const Reading& reading)
{
    out.begin_object();
    out.key("source");
    out.string(reading.source);
    out.key("place");
    out.string(reading.place);
    out.key("metric");
    out.string(reading.metric);
    out.key("label");
    out.string(reading.label);
    out.key("value");
    out.number(reading.value);
    out.key("unit");
    out.string(reading.unit);
    out.key("day");
    out.string(reading.day);
    out.key("basis");
    out.string(reading.basis);
    out.key("present");
    out.unsigned_number(reading.present);
    out.key("expected");
    out.unsigned_number(reading.expected);
    out.key("revisions");
    out.begin_array();
    for (const auto& revision : reading.revisions)
        out.string(revision);
    out.end_array();
    if (reading.hourlyValues) {
        out.key("hourlyValues");
        out.begin_array();
        for (const auto& hour : *reading.hourlyValues)
            out.number(hour);
        out.end_array();
    }
    out.key("url");
    out.string(reading.url);
    out.key("termsUrl");
    out.string(reading.termsUrl);
    out.key("retrievedAt");
    out.string(reading.retrievedAt);
    out.key("note");
    out.string(reading.note);
    out.end_object();
}

json::Value to_value(const Reading& reading)
{
    json::Value value = json::Value::object();
    value["source"] = reading.source;
    value["place"] = reading.place;
    value["metric"] = reading.metric;
    value["label"] = reading.label;
    value["value"] = json::number_or_null(reading.value);
    value["unit"] = reading.unit;
    value["day"] = reading.day;
    value["basis"] = reading.basis;
    value["present"] = reading.present;
    value["expected"] = reading.expected;
    value["revisions"] = reading.revisions;
    if (reading.hourlyValues) {
        json::Value hours = json::Value::array();
        for (const auto& hour : *reading.hourlyValues)
            hours.push_back(json::number_or_null(hour));
        value["hourlyValues"] = std::move(hours);
    }
    value["url"] = reading.url;
    value["termsUrl"] = reading.termsUrl;
    value["retrievedAt"] = reading.retrievedAt;
    value["note"] = reading.note;
    return value;
}

records::Read<Reading> read_reading(const json::Value& value)
{
    Reading reading;
    TRY(records::fields(value, "struct Reading",
        { "source", "place", "metric", "label", "unit", "day", "basis", "present", "expected", "revisions", "url",
            "termsUrl", "retrievedAt", "note" },
        [&](std::string_view key, const json::Value& member) -> records::Read<void> {
            if (key == "source")
                reading.source = TRY(records::text(member, {}));
            else if (key == "place")
                reading.place = TRY(records::text(member, {}));
            else if (key == "metric")
                reading.metric = TRY(records::text(member, {}));
            else if (key == "label")
                reading.label = TRY(records::text(member, {}));
            else if (key == "value")
                reading.value = TRY(records::optional_number(member, {}));
            else if (key == "unit")
                reading.unit = TRY(records::text(member, {}));
            else if (key == "day")
                reading.day = TRY(records::text(member, {}));
            else if (key == "basis")
                reading.basis = TRY(records::text(member, {}));
            else if (key == "present")
                reading.present = TRY(records::unsigned_integer(member, "u64", {}));
            else if (key == "expected")
                reading.expected = TRY(records::unsigned_integer(member, "u64", {}));
            else if (key == "revisions") {
                reading.revisions = TRY(records::list<std::string>(
                    member, [](const json::Value& revision) { return records::text(revision, {}); }));
            } else if (key == "hourlyValues") {
                if (member.is_null()) {
                    reading.hourlyValues.reset();
                    return {};
                }
                TRY(records::array(member, {}));
                if (member.size() != 24)
                    return records::fail(
                        "invalid length " + std::to_string(member.size()) + ", expected an array of length 24", {});
                std::array<std::optional<double>, 24> hours;
                for (size_t i = 0; i < 24; ++i) {
                    auto hour = records::optional_number(member[i], {});
                    if (!hour)
                        return records::nest(std::move(hour).error(), i);
                    hours[i] = *hour;
                }
                reading.hourlyValues = hours;
            } else if (key == "url")
                reading.url = TRY(records::text(member, {}));
            else if (key == "termsUrl")
                reading.termsUrl = TRY(records::text(member, {}));
            else if (key == "retrievedAt")
                reading.retrievedAt = TRY(records::text(member, {}));
            else if (key == "note")
                reading.note = TRY(records::text(member, {}));
            return {};
        }));
    return reading;
}

}
