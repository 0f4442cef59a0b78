#include "energy/services/address_book.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillon_lib::energy_snapshot {
namespace {

struct TwoServices {
    std::string first;
    std::string second;
};

// Sets an environment variable for one test's life.
class Variable {
public:
    Variable(const char* name, const char* value)
        : m_name(name)
    {
        ::setenv(name, value, 1);
    }
    ~Variable() { ::unsetenv(m_name); }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const char* m_name;
};

AddressBook<TwoServices> book()
{
    return { { "https://first.example", "https://second.example" },
        { { "AMPORA_TEST_FIRST_BASE", &TwoServices::first }, { "AMPORA_TEST_SECOND_BASE", &TwoServices::second } } };
}

TEST(AddressBook, TakesUsableOverridesAndNamesTheFirstRefusal)
{
    struct Case {
        const char* first;
        const char* second;
        std::string expected_first;
        std::string expected_second;
        std::string refusal;
    };
    const Case cases[] = {
        { "", "", "https://first.example", "https://second.example", "" },
        { "http://127.0.0.1:8123", "", "http://127.0.0.1:8123", "https://second.example", "" },
        { "https://other.example/", "http://remote.example", "https://first.example", "https://second.example",
            "AMPORA_TEST_FIRST_BASE https://other.example/ cannot be used: the address must not end in a slash." },
    };
    for (const auto& each : cases) {
        Variable first("AMPORA_TEST_FIRST_BASE", each.first);
        Variable second("AMPORA_TEST_SECOND_BASE", each.second);
        auto addresses = book();
        EXPECT_EQ(addresses.current().first, each.expected_first) << each.first;
        EXPECT_EQ(addresses.current().second, each.expected_second) << each.second;
        auto checked = addresses.check();
        EXPECT_EQ(checked ? std::string() : checked.error().message, each.refusal) << each.first;
    }
}

TEST(AddressBook, ReplaceAnswersTheAddressesItReplaces)
{
    auto addresses = book();
    auto previous = addresses.replace({ "http://127.0.0.1:1", "http://127.0.0.1:2" });
    EXPECT_EQ(previous.first, "https://first.example");
    EXPECT_EQ(addresses.current().second, "http://127.0.0.1:2");
}

}
}
