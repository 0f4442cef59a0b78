// One inventory facility record: its fields, strict reading, the two written forms and equality.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/json/record_reader.h"
#include "platform/json/text_writer.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::library::infrastructure {

struct Capacity {
    double value = 0;
    std::string unit;
};

// Further source facts; held ordered by key so they are written sorted.
using Details = std::map<std::string, ampora::json::Value>;

struct Asset {
    std::string id;
    std::string name;
    std::string country;
    std::string kind;
    std::string technology;
    // Longitude first.
    std::array<double, 2> coordinates {};
    std::optional<Capacity> capacity;
    std::string source;
    std::string sourceUrl;
    std::string vintage;
    std::string status;
    std::optional<Details> details;

    // Nothing, or the sentence of the first rule a proposed record breaks.
    [[nodiscard]] ampora::Result<void> validate() const;
};

// Texts byte for byte, numbers numerically, details by JSON equality in which 1 is not 1.0; absent
// details never equal present ones, even empty.
[[nodiscard]] bool operator==(const Capacity& a, const Capacity& b);
[[nodiscard]] bool operator==(const Asset& a, const Asset& b);

// The unit a kind's capacity is given in, or nothing for an unknown kind.
[[nodiscard]] std::optional<std::string_view> kind_unit(std::string_view kind);

// Strict reading: unknown keys refused, required keys named when missing, exactly two coordinates.
ampora::json::record::Read<Asset> read_asset(const ampora::json::Value& value);
[[nodiscard]] ampora::Result<Asset> read_asset_value(const ampora::json::Value& value);
[[nodiscard]] ampora::Result<Asset> read_asset_text(std::string_view text);

// Keys in declared order, capacity always (null when absent), details only when present.
void write(ampora::json::TextWriter& out, const Asset& asset);
[[nodiscard]] std::string asset_text(const Asset& asset);

// The same keys and values as a JSON value with keys sorted.
[[nodiscard]] ampora::json::Value asset_value(const Asset& asset);

}
