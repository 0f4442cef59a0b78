// The source table is linked in whole and read on first use; a fault in it is a fault of the build, which
// the table's unit test catches, so reading it stops the process rather than returning an error.
#include "energy/sources/source_facts.h"

#include "energy/sources/zenthal_zone.h"
#include "platform/embed/embedded_file.h"
#include "platform/json/json.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

AMPORA_EMBED_FILE(ampora_source_facts, AMPORA_SOURCE_FACTS);

namespace quillon_lib::energy_snapshot {

namespace {

namespace json = ampora::json;

[[noreturn]] void table_broken(std::string_view why)
{
    std::fprintf(stderr, "The built-in source table is broken: %.*s\n", int(why.size()), why.data());
    std::abort();
}

const json::Value& member(const json::Value& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        table_broken(std::string("an entry has no \"") + key + "\"");
    return *found;
}

std::string_view text(const json::Value& value, const char* key)
{
    const json::Value& found = member(value, key);
    if (!found.is_string())
        table_broken(std::string("\"") + key + "\" is not a text");
    return found.get_ref<const std::string&>();
}

const json::Value& list(const json::Value& value, const char* key)
{
    const json::Value& found = member(value, key);
    if (!found.is_array())
        table_broken(std::string("\"") + key + "\" is not a list");
    return found;
}

struct Table {
    json::Value document;
    std::vector<std::string_view> switches;
    std::deque<std::vector<std::string_view>> worker_feeds;
    std::vector<WorkerFacts> workers;
    std::vector<std::string_view> core;
    std::vector<std::string_view> further;
    std::vector<ServiceFacts> services;
    std::vector<SiteFacts> sites;
    // Named place lists, then each feed's own places and metric units, kept where the facts point.
    std::deque<std::pair<std::string_view, std::vector<std::string_view>>> place_lists;
    std::deque<std::vector<std::string_view>> own_places;
    std::deque<std::vector<std::pair<std::string_view, std::string_view>>> own_units;
    std::vector<ReadingFacts> readings;

    Table()
    {
        auto read = json::read(AMPORA_EMBEDDED_BYTES(ampora_source_facts));
        if (!read)
            table_broken(read.error().message);
        document = std::move(*read);
        if (!document.is_object())
            table_broken("it is not an object");
        for (const auto& entry : list(document, "switches"))
            switches.push_back(unique(text(entry, "key"), switches, "switch"));
        read_place_lists();
        std::vector<std::string_view> feeds;
        for (const auto& entry : list(document, "feeds")) {
            feeds.push_back(unique(text(entry, "key"), feeds, "feed"));
            if (const auto reading = entry.find("reading"); reading != entry.end())
                readings.push_back(reading_of(feeds.back(), *reading));
            const std::string_view listed = text(entry, "listed");
            if (listed == "core")
                core.push_back(feeds.back());
            else if (listed == "further")
                further.push_back(feeds.back());
            else
                table_broken("the feed \"" + std::string(feeds.back()) + "\" is listed neither as core nor as further");
        }
        std::vector<std::string_view> answered;
        for (const auto& entry : list(document, "workers"))
            workers.push_back(worker(entry, answered));
        std::vector<std::string_view> keys;
        for (const auto& entry : list(document, "services")) {
            keys.push_back(unique(text(entry, "key"), keys, "service"));
            services.push_back({ keys.back(), text(entry, "setting"), text(entry, "address") });
        }
        keys.clear();
        for (const auto& entry : list(document, "sites")) {
            keys.push_back(unique(text(entry, "key"), keys, "site"));
            sites.push_back({ keys.back(), text(entry, "variable"), text(entry, "site") });
        }
    }

    static std::string_view unique(std::string_view key, const std::vector<std::string_view>& seen, const char* what)
    {
        if (std::ranges::find(seen, key) != seen.end())
            table_broken(std::string("the ") + what + " \"" + std::string(key) + "\" stands twice");
        return key;
    }

    WorkerFacts worker(const json::Value& entry, std::vector<std::string_view>& answered)
    {
        WorkerFacts facts { .key = unique(text(entry, "key"), worker_keys(), "worker"),
            .switch_name = std::nullopt,
            .name = text(entry, "name"),
            .attribution = text(entry, "attribution"),
            .feeds = {} };
        if (!member(entry, "switch").is_null()) {
            facts.switch_name = text(entry, "switch");
            if (std::ranges::find(switches, *facts.switch_name) == switches.end())
                table_broken("the worker \"" + std::string(facts.key) + "\" names no switch of the table");
        }
        auto& own = worker_feeds.emplace_back();
        for (const auto& feed : list(entry, "feeds")) {
            if (!feed.is_string())
                table_broken("a worker's feed is not a text");
            own.push_back(unique(feed.get_ref<const std::string&>(), answered, "worker's feed"));
            answered.push_back(own.back());
            if (std::ranges::find(further, own.back()) == further.end())
                table_broken("the worker's feed \"" + std::string(own.back()) + "\" is no further feed of the table");
        }
        if (own.empty())
            table_broken("the worker \"" + std::string(facts.key) + "\" answers for no feed");
        facts.feeds = own;
        return facts;
    }

    void read_place_lists()
    {
        auto& live = place_lists.emplace_back("liveZones", std::vector<std::string_view> {}).second;
        for (const std::string& code : zenthal::zone_codes())
            live.push_back(code);
        const json::Value& named = member(document, "placeLists");
        if (!named.is_object())
            table_broken("\"placeLists\" is not an object");
        // The keys are the document's own, which lives as long as the table.
        for (auto entry = named.begin(); entry != named.end(); ++entry) {
            const std::string& name = entry.key();
            std::vector<std::string_view> seen;
            for (const auto& place : list(named, name.c_str())) {
                if (!place.is_string())
                    table_broken("a place of \"" + name + "\" is not a text");
                seen.push_back(unique(place.get_ref<const std::string&>(), seen, "place"));
            }
            place_lists.emplace_back(name, std::move(seen));
        }
    }

    std::span<const std::string_view> named_places(std::string_view name) const
    {
        for (const auto& [list_name, places] : place_lists)
            if (list_name == name)
                return places;
        table_broken("no place list is named \"" + std::string(name) + "\"");
    }

    ReadingFacts reading_of(std::string_view feed, const json::Value& reading)
    {
        if (!reading.is_object())
            table_broken("the reading of \"" + std::string(feed) + "\" is not an object");
        ReadingFacts facts { .feed = feed, .places = {}, .unit = std::nullopt, .metric_units = {}, .hourly = false };
        const json::Value& places = member(reading, "places");
        if (places.is_string()) {
            facts.places = named_places(places.get_ref<const std::string&>());
        } else {
            auto& own = own_places.emplace_back();
            for (const auto& place : list(reading, "places")) {
                if (!place.is_string())
                    table_broken("a place of \"" + std::string(feed) + "\" is not a text");
                own.push_back(place.get_ref<const std::string&>());
            }
            facts.places = own;
        }
        if (reading.contains("unit"))
            facts.unit = text(reading, "unit");
        if (const auto units = reading.find("units"); units != reading.end()) {
            if (!units->is_object())
                table_broken("the units of \"" + std::string(feed) + "\" are not an object");
            auto& own = own_units.emplace_back();
            for (auto entry = units->begin(); entry != units->end(); ++entry)
                own.emplace_back(entry.key(), text(*units, entry.key().c_str()));
            facts.metric_units = own;
        }
        if (facts.unit.has_value() == !facts.metric_units.empty())
            table_broken("the reading of \"" + std::string(feed) + "\" needs either one unit or units by metric");
        if (const auto hourly = reading.find("hourly"); hourly != reading.end()) {
            if (!hourly->is_boolean())
                table_broken("\"hourly\" of \"" + std::string(feed) + "\" is not true or false");
            facts.hourly = hourly->get<bool>();
        }
        if (facts.places.empty())
            table_broken("the reading of \"" + std::string(feed) + "\" names no place");
        return facts;
    }

    std::vector<std::string_view> worker_keys() const
    {
        std::vector<std::string_view> keys;
        for (const auto& facts : workers)
            keys.push_back(facts.key);
        return keys;
    }
};

const Table& table()
{
    static const Table table;
    return table;
}

}

std::span<const std::string_view> switch_names() { return table().switches; }

std::span<const WorkerFacts> worker_facts() { return table().workers; }

const WorkerFacts* worker_of_feed(std::string_view key)
{
    for (const WorkerFacts& facts : table().workers)
        if (std::ranges::find(facts.feeds, key) != facts.feeds.end())
            return &facts;
    return nullptr;
}

std::span<const std::string_view> core_feeds() { return table().core; }

std::span<const std::string_view> further_feeds() { return table().further; }

std::span<const ServiceFacts> national_services() { return table().services; }

std::span<const SiteFacts> credit_sites() { return table().sites; }

const ReadingFacts* reading_facts(std::string_view feed)
{
    const auto& readings = table().readings;
    const auto found = std::ranges::find(readings, feed, &ReadingFacts::feed);
    return found == readings.end() ? nullptr : &*found;
}

std::span<const std::string_view> place_list(std::string_view name) { return table().named_places(name); }

}
