// The inventory tools' names, descriptions and argument schemas, as agents are offered them.
#include "energy/catalogue/infrastructure/tools.h"

namespace quillon_lib::library::infrastructure {

namespace json = ampora::json;

namespace {

// Assembles the two tool specifications from small schema pieces: shared text and count types, and
// a record schema nested inside the proposal's arguments. Keys are sorted only once each schema is
// complete, so the build order here does not affect the written form. The schemas describe shape;
// finer rules, such as coordinate ranges and which unit suits which kind, are enforced by
// Asset::validate.
json::Value text_type() { return { { "type", "string" } }; }

json::Value count_type() { return { { "type", "integer" }, { "minimum", 0 } }; }

json::Value record_schema()
{
    json::Value properties = json::Value::object();
    for (const char* key : { "id", "name", "country", "technology", "source", "sourceUrl", "vintage", "status" })
        properties[key] = text_type();
    // An asset kind added here must also be known to kind_unit, or validation refuses it.
    properties["kind"] = { { "enum", { "generation", "hydro", "storage", "lng", "planning" } } };
    // Equal minimum and maximum lengths demand exactly two numbers, longitude first.
    properties["coordinates"]
        = { { "type", "array" }, { "items", { { "type", "number" } } }, { "minItems", 2 }, { "maxItems", 2 } };
    json::Value capacity = { { "type", "object" },
        { "properties",
            { { "value", { { "type", "number" } } }, { "unit", { { "enum", { "MW", "million m³", "Mt/year" } } } } } },
        { "required", json::Value::array({ "value", "unit" }) } };
    // Capacity is a required key, so an unknown capacity is sent as an explicit null.
    properties["capacity"] = { { "anyOf", json::Value::array({ json::Value { { "type", "null" } }, capacity }) } };
    json::Value detail = { { "anyOf",
        json::Value::array({ json::Value { { "type", "string" } }, json::Value { { "type", "number" } },
            json::Value { { "type", "boolean" } } }) } };
    // Keys are free, but values are limited to the three types that detail_value accepts.
    properties["details"] = { { "type", "object" }, { "additionalProperties", detail } };
    // Every property except details is required.
    return { { "type", "object" }, { "additionalProperties", false },
        { "required",
            { "id", "name", "country", "kind", "technology", "coordinates", "capacity", "source", "sourceUrl",
                "vintage", "status" } },
        { "properties", properties } };
}

}

std::vector<ToolSpec> tools()
{
    // Only the query is required, so offset may be left out. JSON Schema wants a list here even
    // for one name.
    json::Value find
        = { { "type", "object" }, { "additionalProperties", false }, { "required", json::Value::array({ "query" }) },
              { "properties", { { "query", text_type() }, { "offset", count_type() } } } };
    json::Value propose = { { "type", "object" }, { "additionalProperties", false },
        { "required", { "asset", "reason", "expectedRevision" } },
        { "properties",
            { { "asset", record_schema() }, { "reason", text_type() }, { "expectedRevision", count_type() } } } };
    // The order is part of the result: the tests read the search tool at index 0 and the proposal
    // tool at index 1.
    return {
        { "find_infrastructure_assets",
            "Search the local infrastructure inventory by stable ID, name, country code or technology. Returns "
            "current records, revision numbers and a total. Use offset to page.",
            json::sorted(find) },
        { "propose_infrastructure_asset",
            "Propose a sourced inventory addition or replacement for the user to review in Snapshots → "
            "Infrastructure. For updates send the full record, preserve its ID and give its current revision. For "
            "new IDs use expectedRevision 0. Coordinates are [longitude, latitude].",
            json::sorted(propose) },
    };
}

}
