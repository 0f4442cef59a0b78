// Credit lines with variable parts: a text whose {name} placeholders are filled from known values.
#pragma once

#include "platform/error.h"

#include <span>
#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot {

struct CreditValue {
    std::string_view name;
    std::string_view value;
};

// `text` with every {name} replaced by its value; fails naming a placeholder no value has, or a brace
// left open or standing alone.
[[nodiscard]] ampora::Result<std::string> fill_credit(std::string_view text, std::span<const CreditValue> values);

}
