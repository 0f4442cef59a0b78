// Provider ranges: argument checks, request slots, saved ranges with their freshness, the fallback
// while the proxy fails, and the eviction that keeps the range folder small.
#include "energy/catalogue/history/provider.h"

#include "platform/fs/flock.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace quillon_lib::library::energy::history {
namespace {

namespace fs = std::filesystem;
namespace json = ampora::json;
using namespace std::chrono_literals;

// Drives range requests from argument checks to eviction against real temporary folders, with a
// hand-set clock and a lambda standing in for the proxy. route turns the arguments into a file
// name and a proxy path, range_request takes that route together with a range folder and a slot
// handle, and cached_range and publish_range read and write the files underneath. The RangeFolder
// fixture lets a test plant files beside those the code saves, set their times and list what
// remains. Freshness compares a file's modification time with the clock, so each test has to keep
// those two in step.
ampora::ManualClock clock_at(std::chrono::system_clock::time_point now)
{
    ampora::ManualClock clock;
    clock.set(now);
    return clock;
}

// 2026-03-10T12:00:00Z
const std::chrono::system_clock::time_point noon = std::chrono::sys_days(std::chrono::year(2026) / 3 / 10) + 12h;

TEST(ProviderRoute, ChecksInOrderAndBuildsThePathAndName)
{
    auto clock = clock_at(noon);
    struct Case {
        Provider provider;
        std::string area, from, to, expected;
    };
    // Both ends of a period count: 2025-01-01 to 2025-04-01 is 31+28+31+1 = 91 days, one too many,
    // and a reversed pair fails the same check. The clock stands at 2026-03-10, so an end of
    // 2026-03-11 is refused as a future day; 2026-01-01 to 2026-03-31 is exactly 90 days and fails
    // for its end day instead. A malformed first day and a malformed last day give different
    // messages.
    const Case cases[] = {
        { Provider::Agsi, "DE", "2010-12-31", "2011-01-05", "Choose 2011-01-01 or later for this source." },
        { Provider::Alsi, "FR", "2011-06-01", "2011-06-05", "Choose 2012-01-01 or later for this source." },
        { Provider::ZonePower, "AT", "2014-12-31", "2015-01-01", "Choose 2015-01-01 or later for this source." },
        { Provider::Agsi, "DE", "2026/02/03", "2026-02-05", "Enter a calendar date as YYYY-MM-DD." },
        { Provider::Agsi, "DE", "2026-02-03", "2026-2-05", "The snapshot day must be a valid UTC date through today." },
        { Provider::Agsi, "DE", "2026-03-01", "2026-03-11",
            "The snapshot day must be a valid UTC date through today." },
        { Provider::Agsi, "DE", "2026-01-01", "2026-03-31",
            "The snapshot day must be a valid UTC date through today." },
        { Provider::Agsi, "DE", "2025-01-01", "2025-04-01", "Choose a period of 1 to 90 days." },
        { Provider::Agsi, "DE", "2025-01-02", "2025-01-01", "Choose a period of 1 to 90 days." },
        { Provider::Agsi, "", "2025-01-01", "2025-01-02", "Invalid reporting area." },
        { Provider::Agsi, "D_E", "2025-01-01", "2025-01-02", "Invalid reporting area." },
        { Provider::Agsi, "../x", "2025-01-01", "2025-01-02", "Invalid reporting area." },
        { Provider::Agsi, std::string(21, 'A'), "2025-01-01", "2025-01-02", "Invalid reporting area." },
    };
    for (const auto& c : cases) {
        auto routed = route(c.provider, c.area, c.from, c.to, clock);
        // Stops the test before error() is asked of a route that succeeded; the streamed arguments
        // tell which row failed.
        ASSERT_FALSE(routed) << c.area << " " << c.from << " " << c.to;
        EXPECT_EQ(routed.error().message, c.expected) << c.area << " " << c.from << " " << c.to;
    }

    // 31+28+31 = 90 days, the longest period accepted.
    EXPECT_TRUE(route(Provider::Agsi, "DE", "2025-01-01", "2025-03-31", clock));
    // The first day here is the earliest this provider accepts; the day before it is refused in
    // the table above.
    auto agsi = route(Provider::Agsi, "DE", "2011-01-01", "2011-01-31", clock);
    ASSERT_TRUE(agsi);
    EXPECT_EQ(agsi->path, "agsi/country/DE?from=2011-01-01&to=2011-01-31");
    EXPECT_EQ(agsi->file_name, "agsi-DE-2011-01-01-2011-01-31.json");
    // This provider's path carries the last day and a count instead of two days: January 1 to 31
    // becomes date=2026-01-31 and days=31. The file name still holds both ends.
    auto month = route(Provider::ZonePower, "AT", "2026-01-01", "2026-01-31", clock);
    ASSERT_TRUE(month);
    EXPECT_EQ(month->path, "entsoe/zone/AT?date=2026-01-31&days=31&resolution=day");
    // A period whose two ends are equal counts as one day. The area also shows that small letters,
    // digits and "-" pass.
    auto day = route(Provider::CountryPower, "at-1", "2026-01-05", "2026-01-05", clock);
    ASSERT_TRUE(day);
    EXPECT_EQ(day->path, "entsoe/stack/at-1?date=2026-01-05&days=1&resolution=day");
    // The price path names the last day alone, here the clock's own day, which is still allowed.
    EXPECT_EQ(route(Provider::ZonePrice, "AT", "2026-01-01", "2026-03-10", clock).value().path,
        "power/zone/AT?date=2026-03-10");
    // Twenty characters is the longest area accepted; the table above refuses twenty-one.
    EXPECT_EQ(route(Provider::CountryPrice, std::string(20, 'A'), "2026-01-01", "2026-01-02", clock).value().file_name,
        "country-price-" + std::string(20, 'A') + "-2026-01-01-2026-01-02.json");
}

// 178 is 22*8+2 and gives slot 2; 11 is 8+3 and gives slot 3. The expected slots are written out
// because two programs that mapped one file name to different slots would no longer wait for each
// other.
TEST(ProviderRoute, CacheSlotIsTheDigestsFirstByteModuloEight)
{
    // SHA-256 first bytes 178 and 11.
    EXPECT_EQ(cache_slot("agsi-DE-2026-01-01-2026-01-31.json"), ".request-2");
    EXPECT_EQ(cache_slot("zone-power-AT-2026-01-01-2026-01-05.json"), ".request-3");
}

// A range folder with one request slot, opened through the same handles the code under test
// receives. Tests reach the files by path as well, to plant, age and list them behind those
// handles.
class RangeFolder : public ::testing::Test {
protected:
    RangeFolder()
    {
        // Makes the range folder and the slot in one call. This has to come first, since the root
        // is opened with Create::No and the slot is opened from it.
        fs::create_directories(range() / ".request-0");
        m_range.emplace(files::Dir::root(range(), files::Create::No).value().value());
        m_slot.emplace(m_range->sub(".request-0").value());
    }
    fs::path range() const { return m_temp.path() / "reading-history"; }
    void write(const std::string& name, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the text is on file before a
        // following age() sets the time. An existing file of that name is replaced.
        std::ofstream(range() / name, std::ios::binary) << text;
    }
    // Sets the file's modification time.
    void age(const std::string& name, std::chrono::system_clock::time_point when, long nanoseconds = 0)
    {
        timespec times[2];
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
        // Access and modification time are set alike. The time point is cut to whole seconds, and
        // any fraction has to come through the separate nanoseconds argument.
        times[0] = times[1] = { static_cast<time_t>(seconds), nanoseconds };
        ASSERT_EQ(::utimensat(AT_FDCWD, (range() / name).c_str(), times, 0), 0);
    }
    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        // Directory order is unspecified, hence the sort below. Folders and dot names are listed
        // too, so ".request-0" counts as an entry.
        for (const auto& entry : fs::directory_iterator(range()))
            names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }

    // Declared before the two handles, so it is destroyed after them and the handles are closed by
    // the time the temporary folder goes.
    library::testing::TempFolder m_temp;
    std::optional<files::Dir> m_range;
    std::optional<files::Dir> m_slot;
};

TEST_F(RangeFolder, FreshnessByModificationTime)
{
    auto clock = clock_at(noon);
    struct Case {
        std::string text;
        std::chrono::system_clock::duration written_before_now;
        std::optional<bool> fresh;
    };
    // The hour is exclusive: 3599 seconds is fresh and 3600 is not. Minus one second puts the file
    // in the future, which still yields the range but not as fresh. An empty expectation means
    // that no saved range may be returned at all.
    const Case cases[] = {
        { R"({"code":"DE"})", 0s, true },
        { R"({"code":"DE"})", 3599s, true },
        { R"({"code":"DE"})", 3600s, false },
        { R"({"code":"DE"})", -1s, false },
        { "[1,2]", 10s, std::nullopt },
        { "not json", 10s, std::nullopt },
        { std::string(range_limit + 1, ' '), 10s, std::nullopt },
    };
    for (const auto& c : cases) {
        write("a.json", c.text);
        // Each row reuses one file, so its time is set again after every write. Subtracting the
        // negative row gives noon plus one second.
        age("a.json", noon - c.written_before_now);
        auto saved = cached_range(*m_range, "a.json", clock);
        ASSERT_EQ(saved.has_value(), c.fresh.has_value()) << c.text.substr(0, 20);
        // The assertion above also passes when both sides are empty, and then there is no
        // freshness to compare.
        if (saved) {
            EXPECT_EQ(saved->fresh, *c.fresh) << c.written_before_now.count();
        }
    }
    EXPECT_FALSE(cached_range(*m_range, "missing.json", clock));
}

TEST_F(RangeFolder, FreshRangeFallbackAndRefreshTable)
{
    // Saved ranges get the real time as their modification time; the clock runs a little ahead.
    auto clock = clock_at(std::chrono::system_clock::now() + 10s);
    // route refuses days after the clock's, and this clock follows the real date, so the period
    // must lie in the real past.
    auto routed = route(Provider::Agsi, "DE", "2026-01-01", "2026-01-31", clock).value();
    int asked = 0;
    std::optional<ampora::Result<json::Value>> proxy;
    // Captures by reference, so assigning `proxy` changes the next answer. It must be set before
    // the first request, because it is dereferenced unchecked. The counter shows which requests
    // reached the proxy at all.
    ProxyFetch fetch = [&](std::string_view path) -> ampora::Result<json::Value> {
        EXPECT_EQ(path, routed.path);
        ++asked;
        return *proxy;
    };
    auto request = [&](bool refresh) {
        return range_request(*m_range, *m_slot, Provider::Agsi, "DE", routed, refresh, clock, fetch);
    };

    // No saved range and a failing proxy: its own error.
    proxy = ampora::fail("The provider could not be reached.");
    EXPECT_EQ(request(false).error().message, "The provider could not be reached.");
    // The proxy's answer is saved and answered.
    proxy = json::Value { { "code", "DE" }, { "data", { 1.0, 2.0 } } };
    EXPECT_EQ(json::write(request(false).value()), R"({"code":"DE","data":[1.0,2.0]})");
    EXPECT_EQ(asked, 2);
    // Within the hour the saved range answers without asking.
    proxy = ampora::fail("The provider could not be reached.");
    EXPECT_EQ(json::write(request(false).value()), R"({"code":"DE","data":[1.0,2.0]})");
    // Still two: had the saved range been passed over, the failing proxy would have raised this to
    // three.
    EXPECT_EQ(asked, 2);
    // Refresh asks and gives no fallback.
    EXPECT_EQ(request(true).error().message, "The provider could not be reached.");
    EXPECT_EQ(asked, 3);
    // An hour later the failing proxy is replaced by the saved range, marked.
    clock.advance(3600s);
    // The file is now more than 3600 seconds old by this clock, so the proxy is asked first and
    // the saved range steps in when it fails. The mark belongs to the reply; the saved file is
    // compared further down and does not carry it.
    EXPECT_EQ(json::write(request(false).value()), R"({"code":"DE","data":[1.0,2.0],"amporaCacheFallback":true})");
    // Another area or a sample is refused, and the saved range stays as it was.
    for (json::Value wrong : { json::Value { { "code", "FR" } }, json::Value { { "code", "DE" }, { "sample", true } },
             json::Value::array() }) {
        proxy = wrong;
        // The older saved range is still there and this is no refresh, yet the error comes
        // through: the fallback serves a proxy that fails, not one that answers with the wrong
        // content. The empty array is refused because it names no area.
        EXPECT_EQ(request(false).error().message, "The provider returned a different area or sample data.");
    }
    EXPECT_EQ(cached_range(*m_range, routed.file_name, clock)->value,
        (json::Value { { "code", "DE" }, { "data", { 1.0, 2.0 } } }));
    // A sample false and another member's area pass; the range is replaced.
    proxy = json::Value { { "code", "DE" }, { "sample", false } };
    EXPECT_TRUE(request(true));
    EXPECT_EQ(cached_range(*m_range, routed.file_name, clock)->value,
        (json::Value { { "code", "DE" }, { "sample", false } }));
}

TEST_F(RangeFolder, ARequestWaitsForItsSlotAndThenFindsTheSavedRange)
{
    auto clock = clock_at(std::chrono::system_clock::now() + 10s);
    auto routed = route(Provider::Agsi, "DE", "2026-01-01", "2026-01-31", clock).value();
    // Atomic because the fetch can be called from the test's thread and from the waiting one.
    std::atomic<int> asked = 0;
    ProxyFetch fetch = [&](std::string_view) -> ampora::Result<json::Value> {
        ++asked;
        return json::Value { { "code", "DE" } };
    };
    {
        // The slot's lock lasts as long as its handle.
        auto first = m_range->sub(".request-0").value();
        // Saves the range the second request will find. The handle ends with this block; otherwise
        // the slot would still be locked when the test takes it below.
        ASSERT_TRUE(range_request(*m_range, first, Provider::Agsi, "DE", routed, false, clock, fetch));
    }
    // Another holder of the slot, as a second copy of the program would be.
    int held = ::open((range() / ".request-0").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(ampora::fs::lock_exclusive(held), 0);
    std::atomic<bool> done = false;
    std::thread waiting([&] {
        auto second = m_range->sub(".request-0").value();
        EXPECT_TRUE(range_request(*m_range, second, Provider::Agsi, "DE", routed, false, clock, fetch));
        done = true;
    });
    // Gives the thread time to reach the lock. A slow thread cannot fail the check below, as
    // `done` is then still false.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(done);
    ::close(held);
    // Closing the descriptor released the lock, so the thread can finish; joining comes before its
    // results are read.
    waiting.join();
    EXPECT_TRUE(done);
    // The one call came from the first request. The second looked for a saved range after getting
    // the slot and did not ask again.
    EXPECT_EQ(asked, 1);
}

TEST(ProviderArea, EachProviderNamesItsAreaWhereItPutsIt)
{
    library::testing::TempFolder temp;
    fs::create_directories(temp.path() / ".request-0");
    auto range = std::move(*files::Dir::root(temp.path(), files::Create::No).value());
    auto slot = range.sub(".request-0").value();
    auto clock = clock_at(noon);
    // The member holding the area differs by provider: "code" at the top, "place", "code" inside
    // "zone", or "country". Agsi is covered by the tests above.
    const std::pair<Provider, json::Value> answers[] = {
        { Provider::Alsi, { { "code", "AT" } } },
        { Provider::ZonePower, { { "place", "AT" } } },
        { Provider::CountryPower, { { "place", "AT" } } },
        { Provider::ZonePrice, { { "zone", { { "code", "AT" } } } } },
        { Provider::CountryPrice, { { "country", "AT" } } },
    };
    for (const auto& [provider, answer] : answers) {
        auto routed = route(provider, "AT", "2026-01-01", "2026-01-02", clock).value();
        ProxyFetch fetch = [&](std::string_view) -> ampora::Result<json::Value> { return answer; };
        EXPECT_TRUE(range_request(range, slot, provider, "AT", routed, false, clock, fetch)) << provider_name(provider);
        // A bare "code" of FR is the wrong area for Alsi and lacks the expected member for the
        // other providers; both must be refused. The request refreshes, so the range saved just
        // before cannot answer in its place.
        ProxyFetch other = [&](std::string_view) -> ampora::Result<json::Value> {
            return json::Value { { "code", "FR" } };
        };
        EXPECT_FALSE(range_request(range, slot, provider, "AT", routed, true, clock, other)) << provider_name(provider);
    }
}

TEST_F(RangeFolder, PublishingKeepsThirtyOneOthersAndSixteenMebibytes)
{
    // Saving a 33rd range evicts the oldest; of two equal times the smaller name goes.
    for (int i = 0; i < 32; ++i) {
        // Counting from 100 keeps the names equally long, so their text order is also their number
        // order.
        std::string name = "r" + std::to_string(100 + i) + ".json";
        write(name, "{}");
        // The first two files are both 500 seconds old and the rest run from 98 down to 69
        // seconds. r100 and r101 therefore tie as the oldest, and the name has to decide between
        // them.
        age(name, noon - std::chrono::seconds(i < 2 ? 500 : 100 - i));
    }
    write(".write-leftover", "x");
    // Three lock folders for the sweep: one empty and unlocked, which goes; one locked by the
    // descriptor below, which stays; and one with something inside, which stays as well.
    fs::create_directories(range() / ".lock-free");
    fs::create_directories(range() / ".lock-kept");
    fs::create_directories(range() / ".lock-full" / "inside");
    int held = ::open((range() / ".lock-kept").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(ampora::fs::lock_exclusive(held), 0);
    // Must run while `held` is open, since closing it would free ".lock-kept" for the sweep. There
    // are 32 others and 31 may stay, so exactly one range is evicted.
    ASSERT_TRUE(publish_range(*m_range, "new.json", R"({"code":"DE"})"));
    ::close(held);
    auto names = listing();
    EXPECT_EQ(std::ranges::count_if(names, [](const std::string& n) { return n.ends_with(".json"); }), 32);
    for (const char* gone : { "r100.json", ".write-leftover", ".lock-free" })
        EXPECT_EQ(std::ranges::count(names, gone), 0) << gone;
    for (const char* kept : { "r101.json", "r102.json", "new.json", ".lock-kept", ".lock-full", ".request-0" })
        EXPECT_EQ(std::ranges::count(names, kept), 1) << kept;
}

TEST_F(RangeFolder, PublishingEvictsTheOldestBeyondSixteenMebibytes)
{
    // Eight files of 2,097,152 bytes make 16,777,216, exactly the folder limit. Their times rise
    // with the number, so b0 is the oldest.
    std::string big(range_limit, ' ');
    for (int i = 0; i < 8; ++i) {
        std::string name = "b" + std::to_string(i) + ".json";
        write(name, big);
        age(name, noon + std::chrono::seconds(i));
    }
    // Replacing one of them keeps the total at 16 MiB: nothing goes.
    ASSERT_TRUE(publish_range(*m_range, "b7.json", big));
    // Eight ranges and ".request-0". The old b7 is not counted next to its replacement: seven
    // others and the new one still make 16 MiB.
    EXPECT_EQ(listing().size(), 9u);
    // One byte more evicts the oldest only.
    ASSERT_TRUE(publish_range(*m_range, "c.json", "1"));
    auto names = listing();
    // The total would be one byte over. Dropping b0 brings it to 14 MiB and one byte, so b1 has no
    // reason to go.
    EXPECT_EQ(std::ranges::count(names, "b0.json"), 0);
    EXPECT_EQ(std::ranges::count(names, "b1.json"), 1);
    EXPECT_EQ(std::ranges::count(names, "c.json"), 1);
    EXPECT_EQ(publish_range(*m_range, "huge.json", std::string(range_limit + 1, ' ')).error().message,
        "The provider range exceeds the supported size.");
}

}
}
