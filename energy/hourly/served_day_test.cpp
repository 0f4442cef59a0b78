// Serving a day: when the store answers, when the proxy is asked and what each answer leads to.
#include "energy/hourly/served_day.h"

#include "energy/hourly/board_fixture.h"
#include "energy/hourly/store.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_hourly {
namespace {

using ampora::json::Value;

// Answers what it was given and counts the requests.
struct CountingProxy {
    // Must be set before a request arrives, since the fetcher dereferences it unchecked.
    std::optional<ampora::Result<Value>> answer;
    int requests = 0;
    std::string last_path;

    ProxyFetch fetch()
    {
        // The fetcher points back at this object, so counts and paths land here, and the object
        // must outlive it.
        return [this](std::string_view path) -> ampora::Result<Value> {
            ++requests;
            last_path = path;
            // Returns a copy, so one answer serves any number of requests.
            return *answer;
        };
    }
};

struct ServedDay : ::testing::Test {
    // The clock stands at the start of 15 March 2026: the 14th is a past day and the 16th a future
    // one.
    ServedDay() { clock.set(std::chrono::sys_days { std::chrono::year { 2026 } / 3 / 15 }); }
    library::testing::TempFolder temp;
    // Built from `temp`, which therefore has to be declared first.
    std::filesystem::path folder = store_dir(temp.path());
    ampora::ManualClock clock;
    CountingProxy proxy;

    std::optional<double> first_load(const ampora::Result<std::optional<HourlyDay>>& day)
    {
        // A failure and a missing day both give no number, so comparing with 7.0 also checks that
        // the call succeeded with a day.
        return day && *day ? (*day)->zones.at("FR").load_mw[0] : std::nullopt;
    }
};

TEST_F(ServedDay, FetchesOnceThenAnswersFromTheStore)
{
    proxy.answer = testing::one_zone_board("2026-03-14", 7);
    auto first = hourly_day(folder, "2026-03-14", Refresh::No, clock, proxy.fetch());
    EXPECT_EQ(first_load(first), 7.0);
    EXPECT_EQ(proxy.last_path, "entsoe/board?date=2026-03-14");
    EXPECT_TRUE(std::filesystem::exists(folder / "2026-03-14.json"));
    auto second = hourly_day(folder, "2026-03-14", Refresh::No, clock, proxy.fetch());
    EXPECT_EQ(first_load(second), 7.0);
    // Still one request after two calls, so the second answer came from the file.
    EXPECT_EQ(proxy.requests, 1);

    // Refreshing with the proxy down still answers the stored day.
    proxy.answer = ampora::Result<Value>(ampora::fail("The data service could not be reached."));
    EXPECT_EQ(first_load(hourly_day(folder, "2026-03-14", Refresh::Yes, clock, proxy.fetch())), 7.0);
    // The count rises to 2, which shows that the refresh did ask the proxy before falling back to
    // the stored 7.
    EXPECT_EQ(proxy.requests, 2);
}

TEST_F(ServedDay, AnswersPerProxyOutcomeWithoutAStoredDay)
{
    Value sample = testing::one_zone_board("2026-03-14", 7);
    sample["sample"] = true;
    Value unreadable = testing::one_zone_board("2026-03-14", 7);
    // Only the version differs from a good board, and that is enough for the extraction to refuse
    // it.
    unreadable["version"] = 2;
    struct Case {
        const char* name;
        ampora::Result<Value> answer;
        std::optional<std::string> error;
    };
    // The cases share one folder. None of them may write to it, so no case can find a day stored
    // by an earlier one, and the check after the loop covers them all.
    for (const Case& c : std::initializer_list<Case> {
             { "another day", testing::one_zone_board("2026-03-13", 7), std::nullopt },
             { "sample", sample, std::nullopt },
             { "no readings", testing::one_zone_board("2026-03-14", nullptr), std::nullopt },
             { "not an object", Value::array(), std::nullopt },
             { "unreadable", unreadable, "The provider returned an invalid electricity board." },
             { "fetch failed", ampora::fail("The data service could not be reached."),
                 "The data service could not be reached." },
         }) {
        proxy.answer = c.answer;
        auto day = hourly_day(folder, "2026-03-14", Refresh::No, clock, proxy.fetch());
        if (c.error) {
            ASSERT_FALSE(day) << c.name;
            EXPECT_EQ(day.error().message, *c.error) << c.name;
        } else {
            ASSERT_TRUE(day) << c.name;
            // The call succeeds but carries no day, which is how "no readings" differs from an
            // error.
            EXPECT_FALSE(*day) << c.name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(ServedDay, ADamagedStoredDayIsNamedWhenTheProviderCannotReplaceIt)
{
    std::filesystem::create_directories(folder);
    const std::string named = (folder / "2026-03-14.json").string();
    // JSON cut off midway, an empty file, and an object that names another day; all three must
    // read as the same damage.
    for (const char* damage : { "{\"day\": \"2026-03-14\", \"zo", "", "{\"day\":\"2026-03-13\",\"zones\":{}}" }) {
        library::testing::write_file(folder / "2026-03-14.json", damage);
        proxy.answer = ampora::Result<Value>(ampora::fail("The data service could not be reached."));
        auto day = hourly_day(folder, "2026-03-14", Refresh::No, clock, proxy.fetch());
        ASSERT_FALSE(day);
        // The stored error loses its full stop inside the brackets while the provider's keeps its
        // own, hence "reached.).".
        EXPECT_EQ(day.error().message,
            "The stored hourly readings " + named
                + " cannot be read (The stored hourly readings are not valid) and the provider gave none to replace "
                  "them "
                  "(The data service could not be reached.).");
        // A board of another day brings no provider error, so the sentence has no second bracket
        // and only its start is compared.
        proxy.answer = testing::one_zone_board("2026-03-13", 7);
        day = hourly_day(folder, "2026-03-14", Refresh::No, clock, proxy.fetch());
        ASSERT_FALSE(day);
        EXPECT_TRUE(day.error().message.starts_with("The stored hourly readings " + named)) << day.error().message;
        // Readings from the provider replace it.
        proxy.answer = testing::one_zone_board("2026-03-14", 7);
        // This stores a good file, which the next round overwrites with its own damage.
        EXPECT_EQ(first_load(hourly_day(folder, "2026-03-14", Refresh::No, clock, proxy.fetch())), 7.0);
    }
}

TEST_F(ServedDay, RefusesMalformedAndFutureDaysBeforeAnyRequest)
{
    // A usable answer is ready, so only the checks on the day can keep the request count at 0.
    proxy.answer = testing::one_zone_board("2026-03-16", 7);
    EXPECT_EQ(hourly_day(folder, "2026-3-16", Refresh::No, clock, proxy.fetch()).error().message,
        "Enter a UTC day as YYYY-MM-DD.");
    EXPECT_EQ(hourly_day(folder, "2026-03-16", Refresh::No, clock, proxy.fetch()).error().message,
        "Choose a UTC day through today.");
    EXPECT_EQ(proxy.requests, 0);
}

TEST_F(ServedDay, AFailedWriteStillAnswersTheReadings)
{
    // The store path is a plain file, so `merge_into` fails and the 7 must come from the merge
    // done in memory.
    library::testing::write_file(folder, "a file where the folder belongs");
    proxy.answer = testing::one_zone_board("2026-03-14", 7);
    EXPECT_EQ(first_load(hourly_day(folder, "2026-03-14", Refresh::No, clock, proxy.fetch())), 7.0);
}

}
}
