// The descriptions of the two inventory tools offered to agents.
#pragma once

#include "platform/json/json.h"

#include <string>
#include <vector>

namespace quillon_lib::library::infrastructure {

struct ToolSpec {
    std::string name;
    std::string description;
    // A JSON Schema object with its keys sorted.
    ampora::json::Value input_schema;
};

// "find_infrastructure_assets", then "propose_infrastructure_asset".
[[nodiscard]] std::vector<ToolSpec> tools();

}
