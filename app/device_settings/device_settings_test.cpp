/*
 * Runs the settings file through real saves and reads in a temporary folder, comparing exact bytes
 * and exact error texts. The fixture gives each test its own parent folder and leaves the settings
 * folder itself uncreated, so tests can tell whether a call touched the disk. Most tests change
 * settings through save_value and plant foreign or damaged content with write_file, then check
 * what the readers return and what is left on disk. The last two cover racing saves and the
 * asynchronous read.
 */
#include "app/device_settings/device_settings.h"

#include "energy/sources/source_facts.h"

#include "platform/runtime/runtime.h"
#include "platform/uuid/uuid.h"
#include "tests/support/app_fixture.h"

#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace quillon_lib::device_settings;
namespace json = ampora::json;
namespace fs = std::filesystem;

namespace {

// Spelled out again here rather than shared with the code, so a change of the wording fails the
// tests.
constexpr std::string_view changed_text = "Workspace settings changed. Review the latest settings and try again.";

class DeviceSettingsTest : public ::testing::Test {
protected:
    // Only the parent is made; the settings folder must come from the first save or from
    // write_file.
    DeviceSettingsTest() { fs::create_directories(m_parent); }
    ~DeviceSettingsTest() override { fs::remove_all(m_parent); }

    // Opened in binary so the comparison sees the stored bytes. A missing file gives an empty
    // string, not a failure.
    std::string file_text() const
    {
        std::ifstream in(m_folder / "workspace-settings.json", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Goes around save, with its checks, lock and size cap, to plant content that save would
    // refuse to write.
    void write_file(std::string_view text) const
    {
        fs::create_directories(m_folder);
        // The temporary stream closes at the end of the statement, so the bytes are flushed before
        // the next read.
        std::ofstream(m_folder / "workspace-settings.json", std::ios::binary) << text;
    }
    // Leaving `expected` out claims that the key is not stored yet, so changing a stored value
    // needs the old one as third argument.
    ampora::Result<json::Value> save_value(
        const std::string& key, const json::Value& value, std::optional<json::Value> expected = std::nullopt) const
    {
        return save(m_folder, key, value, expected);
    }

    // Must stay declared before m_folder, whose initialiser uses it: members are initialised in
    // declaration order. The random name keeps tests running at once apart.
    fs::path m_parent = fs::path(::testing::TempDir()) / ("settings-" + ampora::Uuid::v4().to_string());
    fs::path m_folder = m_parent / "com.tarnell.ampora";
};

// For text that the test knows to be good JSON; value() throws on anything else and so fails the
// test.
json::Value parsed(std::string_view text) { return json::read(text).value(); }

}

TEST_F(DeviceSettingsTest, NothingStoredReadsAsEmptyWithDefaultSources)
{
    EXPECT_EQ(json::write(read_settings(m_folder).value()), "{}");
    auto sources = read_enabled_sources(m_folder).value();
    EXPECT_EQ(sources.zone.code(), "NO5");
    // Every source is off until the person turns it on, the futures source included.
    for (size_t i = 0; i < source_count; ++i)
        EXPECT_FALSE(sources.switches[i]);
    // Reading opens the folder with Create::No, so asking for settings must not leave an empty
    // folder behind.
    EXPECT_FALSE(fs::exists(m_folder));
}

TEST_F(DeviceSettingsTest, TheFirstSaveCreatesTheFolderAndTheExactFile)
{
    auto saved = save_value("assetRows", json::Value(40));
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(json::write(*saved), R"({"assetRows":40})");
    // Pins the layout with `version` first and no final newline.
    EXPECT_EQ(file_text(), "{\n  \"version\": 1,\n  \"assetRows\": 40\n}");
    // Owner only: 0700 for the folder and 0600 for the file.
    EXPECT_EQ(fs::status(m_folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(
        fs::status(m_folder / "workspace-settings.json").permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // The input names its keys out of order at both levels, and the output sorts each. `version`
    // still leads, though by byte order it would come after `agent` and `assetRows`.
    ASSERT_TRUE(save_value(
        "agent", parsed(R"({"provider":"codex","model":"","access":"ask","extra":{"z":1,"a":[2.5,null]}})")));
    EXPECT_EQ(file_text(),
        "{\n  \"version\": 1,\n  \"agent\": {\n    \"access\": \"ask\",\n    \"extra\": {\n      \"a\": [\n        "
        "2.5,\n"
        "        null\n      ],\n      \"z\": 1\n    },\n    \"model\": \"\",\n    \"provider\": \"codex\"\n  },\n"
        "  \"assetRows\": 40\n}");
}

TEST_F(DeviceSettingsTest, EachKeyTakesOnlyItsOwnKindOfValue)
{
    struct Case {
        std::string key;
        std::string value;
        std::string refusal;
    };
    // The switches are the source table's (their names and order are pinned by its own test).
    const size_t count = quillon_lib::energy_snapshot::switch_names().size();
    // Builds the quoted list for the unknown-field text, and an array one entry too long: it
    // starts with one `true` and gains another for each switch, giving count + 1.
    std::string switch_list;
    std::string one_too_many = "true";
    for (std::string_view name : quillon_lib::energy_snapshot::switch_names()) {
        switch_list += (switch_list.empty() ? "`" : ", `") + std::string(name) + "`";
        one_too_many += ",true";
    }
    // 40.0 fails because a float is not an integer, even with an equal value. 30 fits historyDays
    // but not assetRows, and 40 the other way round, so the two lists cannot be mixed up.
    // `version` is refused as a key, so no save can put a second one among the settings.
    std::vector<Case> cases = {
        { "assetRows", "40.0", "Unsupported preference value" },
        { "assetRows", "\"40\"", "Unsupported preference value" },
        { "assetRows", "30", "Unsupported preference value" },
        { "assetRows", "-40", "Unsupported preference value" },
        { "historyDays", "40", "Unsupported preference value" },
        { "zenthalZone", "\"IT-Calabria\"", "Choose a supported zenthal bidding zone." },
        { "zenthalZone", "5", "invalid type: integer `5`, expected a string" },
        { "enabledSources", R"({"eex":true,"bogus":true})", "unknown field `bogus`, expected one of " + switch_list },
        { "enabledSources", R"({"eex":1})", "invalid type: integer `1`, expected a boolean" },
        { "enabledSources", "[" + one_too_many + "]",
            "invalid length " + std::to_string(count + 1) + ", expected at most " + std::to_string(count)
                + " source switches" },
        { "enabledSources", "\"eex\"",
            "invalid type: string \"eex\", expected a map or a sequence of source switches" },
        { "version", "1", "Unknown workspace setting" },
        { "enabledsources", "[]", "Unknown workspace setting" },
        { "theme", "\"dark\"", "Unknown workspace setting" },
    };
    for (auto& c : cases) {
        auto saved = save_value(c.key, parsed(c.value));
        ASSERT_FALSE(saved) << c.key << " " << c.value;
        EXPECT_EQ(saved.error().message, c.refusal) << c.key << " " << c.value;
    }
    // check_setting runs before save opens the folder with Create::Yes, so sixteen refusals in a
    // row create nothing.
    EXPECT_FALSE(fs::exists(m_folder));

    // Each key is saved for the first time here, so no expected value is needed. The switches also
    // come as an array shorter than the full list, which is accepted.
    for (auto& [key, value] :
        std::vector<std::pair<std::string, std::string>> { { "assetRows", "80" }, { "historyDays", "90" },
            { "zenthalZone", "\"DE-LU\"" }, { "enabledSources", "[false,true]" }, { "layouts", "[]" } })
        EXPECT_TRUE(save_value(key, parsed(value))) << key;
}

TEST_F(DeviceSettingsTest, TheExpectedValueGuardsEveryChange)
{
    ASSERT_TRUE(save_value("historyDays", json::Value(7)));
    // 7 is stored while the save claims that nothing is.
    EXPECT_EQ(save_value("historyDays", json::Value(30)).error().message, changed_text);
    // An expected null means the same as an absent one.
    EXPECT_EQ(save_value("historyDays", json::Value(30), json::Value(nullptr)).error().message, changed_text);
    // The comparison keeps number kinds apart: a stored integer 7 does not equal 7.0.
    EXPECT_EQ(save_value("historyDays", json::Value(30), json::Value(7.0)).error().message, changed_text);
    // The opposite case: a value is expected but the key was never stored.
    EXPECT_EQ(save_value("assetRows", json::Value(20), json::Value(20)).error().message, changed_text);
    ASSERT_TRUE(save_value("historyDays", json::Value(30), json::Value(7)));
    ASSERT_TRUE(save_value("agent", parsed(R"({"b":1,"a":2})")));
    // Objects compare by content, so the order of keys in the expected value does not matter.
    EXPECT_TRUE(save_value("agent", json::Value(nullptr), parsed(R"({"a":2,"b":1})")));
    // Saving null keeps the key in the file as null; it does not remove the member.
    EXPECT_EQ(file_text(), "{\n  \"version\": 1,\n  \"agent\": null,\n  \"historyDays\": 30\n}");
    // A stored null counts as not stored, so the key stays changeable.
    EXPECT_TRUE(save_value("agent", parsed(R"({"provider":"claude"})")));
}

TEST_F(DeviceSettingsTest, UnknownKeysSurviveAndOtherVersionsAreRefused)
{
    // `theme` is a key that save would refuse, yet it must come through the save of another key
    // unchanged.
    write_file(R"({"version":1,"theme":"dark","zenthalZone":"SE3","enabledSources":{"repd":true}})");
    ASSERT_TRUE(save_value("assetRows", json::Value(20)));
    EXPECT_EQ(json::write(read_settings(m_folder).value()),
        R"({"assetRows":20,"enabledSources":{"repd":true},"theme":"dark","zenthalZone":"SE3"})");
    auto sources = read_enabled_sources(m_folder).value();
    EXPECT_EQ(sources.zone.code(), "SE3");
    // A switch not named in the stored object reads as off.
    EXPECT_FALSE(sources.enabled(Source::Eex));
    EXPECT_TRUE(sources.enabled(Source::Repd));
    EXPECT_FALSE(sources.enabled(Source::Energinet));

    // A newer program's file is named in every refusal, which says what a save does with it.
    std::string other = R"({"version":2,"assetRows":20})";
    write_file(other);
    const std::string refusal = "The settings file " + (m_folder / "workspace-settings.json").string()
        + " is of version 2, which this Ampora cannot read (Unsupported workspace settings version). Saving a "
          "setting replaces it with settings this Ampora reads, keeping that file beside it as "
          "workspace-settings.version-2-<UTC time>.json.";
    EXPECT_EQ(read_settings(m_folder).error().message, refusal);
    EXPECT_EQ(read_enabled_sources(m_folder).error().message, refusal);
    // Reading must not rewrite or move the file it refuses.
    EXPECT_EQ(file_text(), other);

    // A save that expected settings it could not have read changes nothing; one from nothing
    // keeps the file whole beside the new one.
    EXPECT_FALSE(save_value("historyDays", json::Value(7), json::Value(30)));
    EXPECT_EQ(file_text(), other);
    ASSERT_TRUE(save_value("historyDays", json::Value(7)));
    // The version 2 file's assetRows is not carried over, as the save starts from empty settings.
    EXPECT_EQ(json::write(read_settings(m_folder).value()), R"({"historyDays":7})");
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(m_folder)) {
        // The name ends in a time that the test cannot know, so only the prefix is compared.
        if (entry.path().filename().string().starts_with("workspace-settings.version-2-")) {
            std::ifstream in(entry.path(), std::ios::binary);
            kept.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // Comparing the whole vector checks two things at once: exactly one copy exists, and its bytes
    // equal the replaced file.
    EXPECT_EQ(kept, std::vector<std::string> { other });
}

TEST_F(DeviceSettingsTest, DamagedFilesAreNamedWithTheReadersText)
{
    auto damaged = [&](const std::string& problem) {
        return "The settings file " + (m_folder / "workspace-settings.json").string() + " is damaged (" + problem
            + "). Saving a setting replaces it and keeps the damaged copy beside it.";
    };
    // Each text is valid JSON that fails as a settings file, so the wording comes from
    // parse_members and read_version and not from the JSON reader.
    for (auto& [text, refusal] : std::vector<std::pair<std::string, std::string>> {
             { R"({"assetRows":20})", "missing field `version`" },
             { R"({"version":-1})", "invalid value: integer `-1`, expected u32" },
             { R"({"version":"1"})", "invalid type: string \"1\", expected u32" },
             { "[1]", "invalid type: sequence, expected a map" },
         }) {
        write_file(text);
        EXPECT_EQ(read_settings(m_folder).error().message, damaged(refusal));
        EXPECT_EQ(read_enabled_sources(m_folder).error().message, damaged(refusal));
    }
    // The repeated `version` is refused by the JSON reader, which names the line of the second
    // one; the member loop has no check for duplicates.
    write_file("{\"version\":1,\n\"version\":1}");
    EXPECT_NE(read_settings(m_folder).error().message.find("line 2"), std::string::npos);
    // A value the energy commands cannot read names the file and the key, and a save of it mends it.
    for (const char* text : { R"({"version":1,"enabledSources":[1]})", R"({"version":1,"enabledSources":5})" }) {
        write_file(text);
        auto refused = read_enabled_sources(m_folder);
        ASSERT_FALSE(refused);
        EXPECT_TRUE(
            refused.error().message.starts_with("The settings file " + (m_folder / "workspace-settings.json").string()
                + " holds a value of enabledSources this Ampora cannot read (invalid type: "))
            << refused.error().message;
        EXPECT_TRUE(refused.error().message.ends_with("Saving that setting replaces it.")) << refused.error().message;
    }
    // The expected value must equal what is stored, even when it cannot be read as switches. Only
    // the new value is checked, which is what lets a save replace the bad one.
    auto stored = ampora::json::read(R"({"version":1,"enabledSources":5})").value()["enabledSources"];
    ASSERT_TRUE(save_value("enabledSources", parsed(R"({"repd":true})"), stored));
    EXPECT_TRUE(read_enabled_sources(m_folder).value().enabled(Source::Repd));
}

TEST_F(DeviceSettingsTest, ASaveReplacesAFileCutShortAndKeepsTheDamagedCopyBesideIt)
{
    ASSERT_TRUE(save_value("assetRows", json::Value(40)));
    ASSERT_TRUE(save_value("historyDays", json::Value(30)));
    std::string whole = file_text();
    // The file has 58 bytes, so 29 remain and the cut falls inside the name `assetRows`, leaving
    // an unclosed string.
    std::string cut = whole.substr(0, whole.size() / 2);
    write_file(cut);
    auto refused = read_settings(m_folder);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message.starts_with(
        "The settings file " + m_folder.string() + "/workspace-settings.json is damaged ("))
        << refused.error().message;

    // What the page last read was nothing: the save starts from empty settings.
    auto saved = save_value("assetRows", json::Value(80));
    ASSERT_TRUE(saved) << saved.error().message;
    // Nothing is salvaged from the damaged file: historyDays is gone, and only the value just
    // saved remains.
    EXPECT_EQ(json::write(read_settings(m_folder).value()), R"({"assetRows":80})");
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(m_folder)) {
        if (entry.path().filename().string().starts_with("workspace-settings.damaged-"))
            kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    std::ifstream in(kept[0], std::ios::binary);
    std::stringstream copy;
    copy << in.rdbuf();
    // The copy holds the cut bytes exactly, so whatever survived the damage can still be recovered
    // by hand.
    EXPECT_EQ(copy.str(), cut);
}

TEST_F(DeviceSettingsTest, TheSizeCapHoldsForReadingAndWriting)
{
    // The value alone fills the cap of 4194304 bytes and the JSON around it adds 26, so the file
    // is just too large.
    std::string big = "{\"version\":1,\"layouts\":\"" + std::string(max_settings_bytes, 'x') + "\"}";
    write_file(big);
    // The cap is applied while the bytes are read, before any parsing, so the text does not call
    // the file damaged.
    EXPECT_EQ(read_settings(m_folder).error().message, "workspace-settings.json exceeds the supported size");

    write_file(R"({"version":1})");
    // `layouts` accepts any value, so this passes the key check and is stopped by the size of the
    // finished text, before anything is written.
    auto saved = save_value("layouts", json::Value(std::string(max_settings_bytes, 'x')));
    EXPECT_EQ(saved.error().message, "Workspace settings exceed the size limit");
    EXPECT_EQ(file_text(), R"({"version":1})");
}

TEST_F(DeviceSettingsTest, AMissingParentFolderIsNoSettingsFolder)
{
    // Two levels are missing. save does not create the parent, so a wrong path is reported instead
    // of growing a new folder tree.
    auto saved = save(m_parent / "missing" / "com.tarnell.ampora", "assetRows", json::Value(20), std::nullopt);
    EXPECT_EQ(saved.error().message, "Settings directory unavailable");
}

// Each thread saves a different key into the same file. Every save must read what the one before
// it wrote: without the lock two could start from the same content, and the later rename would
// drop the other's key.
TEST_F(DeviceSettingsTest, SavesRacingFromSeveralThreadsAllLand)
{
    std::vector<std::thread> savers;
    std::vector<std::string> keys = { "agent", "layouts", "assetRows", "historyDays", "zenthalZone", "enabledSources" };
    std::vector<json::Value> values
        = { parsed("{}"), parsed("[]"), json::Value(80), json::Value(90), json::Value("FI"), parsed("[true]") };
    // `i` is captured by value because the loop changes it while threads run. The rest is captured
    // by reference and outlives the threads, which are joined below.
    for (size_t i = 0; i < keys.size(); ++i)
        savers.emplace_back([&, i] { EXPECT_TRUE(save_value(keys[i], values[i])); });
    for (auto& saver : savers)
        saver.join();
    EXPECT_EQ(read_settings(m_folder).value().size(), keys.size());
}

TEST_F(DeviceSettingsTest, TheRunningProgramsSourcesAreReadOnTheBlockingPool)
{
    write_file(R"({"version":1,"zenthalZone":"PL","enabledSources":{"eex":false,"elia":true}})");
    auto app = ampora::testing::make_test_application();
    // With app_data set, settings_folder returns it directly and does not look up the real user's
    // folders.
    app.set_folders({ m_folder, m_parent / "cache" });
    // get() blocks this thread until the coroutine ends, so the runtime's context has to be driven
    // by other threads.
    auto sources
        = boost::asio::co_spawn(ampora::runtime::context(), enabled_sources(app), boost::asio::use_future).get();
    ASSERT_TRUE(sources) << sources.error().message;
    EXPECT_EQ(sources->zone.code(), "PL");
    EXPECT_FALSE(sources->enabled(Source::Eex));
    EXPECT_TRUE(sources->enabled(Source::Elia));

    // The switches are decoded before the zone, so the error names enabledSources and the zone is
    // not looked at.
    write_file(R"({"version":1,"enabledSources":7,"zenthalZone":"XX"})");
    sources = boost::asio::co_spawn(ampora::runtime::context(), enabled_sources(app), boost::asio::use_future).get();
    EXPECT_EQ(sources.error().message,
        "The settings file " + (m_folder / "workspace-settings.json").string()
            + " holds a value of enabledSources this Ampora cannot read (invalid type: integer `7`, expected a map or "
              "a "
              "sequence of source switches). Saving that setting replaces it.");
}
