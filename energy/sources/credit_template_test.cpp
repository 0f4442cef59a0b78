// Tests of filling credit lines' placeholders.
#include "energy/sources/credit_template.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot {
namespace {

TEST(CreditTemplate, FillsKnownPlaceholdersAndRefusesTheRest)
{
    const CreditValue values[] = { { "year", "2025" }, { "site", "data.example.test" } };
    struct Case {
        std::string_view text;
        std::optional<std::string_view> filled;
        std::string_view error;
    };
    const Case cases[] = {
        { "No placeholder.", "No placeholder.", "" },
        { "", "", "" },
        { "© {year}, {site} and {year}.", "© 2025, data.example.test and 2025.", "" },
        { "{site}", "data.example.test", "" },
        { "Right {years}.", std::nullopt, "The credit line names the unknown placeholder {years}." },
        { "Empty {}.", std::nullopt, "The credit line names the unknown placeholder {}." },
        { "Open {year.", std::nullopt, "has a brace without its pair" },
        { "Nested {{year}}.", std::nullopt, "has a brace without its pair" },
        { "Lone } brace.", std::nullopt, "has a brace without its pair" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto filled = fill_credit(c.text, values);
        if (c.filled) {
            ASSERT_TRUE(filled) << filled.error().message;
            EXPECT_EQ(*filled, *c.filled);
        } else {
            ASSERT_FALSE(filled);
            EXPECT_NE(filled.error().message.find(c.error), std::string::npos) << filled.error().message;
        }
    }
}

}
}
