// The source table is linked in whole and read on first use; a fault in it is a fault of the build, which
// the table's unit test catches, so reading it stops the process rather than returning an error.
#include "energy/sources/source_facts.h"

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
        std::vector<std::string_view> feeds;
        for (const auto& entry : list(document, "feeds")) {
            feeds.push_back(unique(text(entry, "key"), feeds, "feed"));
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

}
