// Filling a credit line's placeholders.
#include "energy/sources/credit_template.h"

#include <algorithm>

namespace quillon_lib::energy_snapshot {

ampora::Result<std::string> fill_credit(std::string_view text, std::span<const CreditValue> values)
{
    std::string filled;
    filled.reserve(text.size());
    while (!text.empty()) {
        const size_t open = text.find_first_of("{}");
        filled += text.substr(0, open);
        if (open == std::string_view::npos)
            break;
        const size_t close = text.find('}', open + 1);
        if (text[open] == '}' || close == std::string_view::npos || text.find('{', open + 1) < close)
            return ampora::fail("The credit line \"" + std::string(text) + "\" has a brace without its pair.");
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const auto value = std::ranges::find(values, name, &CreditValue::name);
        if (value == values.end())
            return ampora::fail("The credit line names the unknown placeholder {" + std::string(name) + "}.");
        filled += value->value;
        text.remove_prefix(close + 1);
    }
    return filled;
}

}
