// The direct GIE request with its fallback to the data proxy.
#include "energy/snapshot/gas_capture.h"

#include "energy/records/directory.h"
#include "energy/services/direct_addresses.h"
#include "energy/services/fetch.h"
#include "energy/services/provider_keys.h"
#include "energy/services/proxy_settings.h"
#include "energy/snapshot/gie_tree.h"
#include "platform/keychain/secret.h"
#include "platform/process/capped_run.h"
#include "platform/process/filtered_environment.h"

#include <sys/wait.h>

namespace quillon_lib::energy_snapshot::dated {

namespace {

struct GasKindFacts {
    std::string_view key;
    std::string_view name;
    std::string_view proxy_path;
    std::string_view attribution;
};

GasKindFacts facts_of(GasKind kind)
{
    if (kind == GasKind::Storage)
        return { "storage", "GIE AGSI+", "agsi/snapshot",
            "Gas Infrastructure Europe · Aggregated Gas Storage Inventory" };
    return { "lng", "GIE ALSI+", "alsi/snapshot", "Gas Infrastructure Europe · Aggregated LNG Storage Inventory" };
}

// LNG terminals are also reachable with the storage key.
std::optional<ampora::keychain::Secret> gie_key(GasKind kind)
{
    if (kind == GasKind::Lng)
        if (auto key = provider_key(KeyOwner::Alsi))
            return key;
    return provider_key(KeyOwner::Agsi);
}

bool key_has_control_character(std::string_view text)
{
    for (size_t at = 0; at < text.size(); ++at) {
        auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        // U+0080 to U+009F are written 0xC2 0x80 to 0xC2 0x9F.
        if (byte == 0xC2 && at + 1 < text.size()) {
            auto next = static_cast<unsigned char>(text[at + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

// GIE's answer for the day as a feed that passed the trial, or none: nothing of a failed direct
// request reaches the person.
std::optional<GasFeed> direct_gas_feed(
    std::string_view requested_day, GasKind kind, const ampora::keychain::Secret& key)
{
    ampora::process::CappedRun run;
    run.launch.program = proxy_settings().curl;
    run.launch.arguments = { "--disable", "--silent", "--show-error", "--fail", "--max-time", "18", "--max-filesize",
        std::to_string(gie_answer_limit), "--header", "@-", "--header", "accept: application/json",
        direct_gie_address(kind, requested_day) };
    // The key travels on standard input only; no child needs the other keys or the TLS key log.
    run.launch.environment = ampora::process::environment_without_secrets();
    run.launch.standard_error = ampora::process::Output::Discard;
    std::string header;
    header.reserve(key.size() + 8);
    header += "x-key: ";
    header += key.view();
    header += '\n';
    run.input = std::move(header);
    ampora::keychain::wipe_string(header);
    run.output_limit = gie_answer_limit;
    auto ran = ampora::process::run_capped(std::move(run));
    if (!ran || ran->end != ampora::process::CappedOutput::End::Finished || !WIFEXITED(ran->status)
        || WEXITSTATUS(ran->status) != 0)
        return std::nullopt;
    auto document = ampora::json::read(ran->output);
    if (!document)
        return std::nullopt;
    auto feed = read_gie_tree(*document, requested_day);
    if (!feed || validated_gas(requested_day, kind, facts_of(kind).key, *feed))
        return std::nullopt;
    return std::move(*feed);
}

enum class GasOrigin { Direct, Proxy };

}

std::string direct_gie_address(GasKind kind, std::string_view day)
{
    DirectAddresses addresses = direct_addresses();
    std::string address = kind == GasKind::Storage ? addresses.gie_agsi : addresses.gie_alsi;
    address += "/api?date=";
    address += day;
    address += "&size=300";
    return address;
}

std::optional<FeedNote> validated_gas(
    std::string_view requested_day, GasKind kind, std::string_view key, const GasFeed& feed)
{
    if (!parse_pattern(feed.gasDay))
        return FeedNote { "Invalid observation day: " + feed.gasDay, std::nullopt, FeedOutcome::Error };
    if (feed.sample || feed.gasDay > requested_day)
        if (auto note = observed(requested_day, feed.gasDay, feed.sample ? Sample::Yes : Sample::No))
            return note;
    const FeedNote no_readings { "The source returned no country readings.", std::nullopt, FeedOutcome::NoData };
    if (feed.countries.empty())
        return no_readings;
    CountryTable trial;
    if (auto added = add_gas(trial, feed, kind); !added)
        return FeedNote { added.error().message, std::nullopt, FeedOutcome::Error };
    for (const auto& [code, entry] : trial)
        for (const Metric& metric : entry.metrics)
            if (metric.source == key)
                return std::nullopt;
    return no_readings;
}

std::expected<GasCapture, FeedNote> fetch_gas(std::string_view requested_day, GasKind kind)
{
    const GasKindFacts facts = facts_of(kind);
    std::optional<ampora::keychain::Secret> key = gie_key(kind);
    std::optional<GasFeed> direct;
    if (key && !key_has_control_character(key->view()))
        direct = direct_gas_feed(requested_day, kind, *key);
    const bool key_found = key.has_value();
    key.reset();

    std::optional<GasFeed> taken;
    GasOrigin origin = GasOrigin::Direct;
    if (direct && direct->gasDay == requested_day) {
        taken = std::move(direct);
    } else {
        std::string path(facts.proxy_path);
        path += "?date=";
        path += requested_day;
        auto proxy = fetch<GasFeed>(path);
        std::optional<FeedNote> note;
        if (!proxy)
            note = FeedNote { proxy.error().message, std::nullopt, FeedOutcome::Error };
        else
            note = validated_gas(requested_day, kind, facts.key, *proxy);
        if (note && !direct)
            return std::unexpected(std::move(*note));
        if (!note && (!direct || proxy->gasDay > direct->gasDay)) {
            taken = std::move(*proxy);
            origin = GasOrigin::Proxy;
        } else {
            taken = std::move(direct);
        }
    }

    auto record = source(facts.key, facts.name, taken->gasDay, facts.proxy_path, SampleData::No, facts.attribution);
    if (!record)
        return std::unexpected(FeedNote { record.error().message, std::nullopt, FeedOutcome::Error });
    std::string label;
    if (origin == GasOrigin::Direct) {
        record->url = direct_gie_address(kind, taken->gasDay);
        label = direct_gie_label;
    } else {
        label = key_found ? proxy_instead_of_gie_label : dated_proxy_label;
    }
    return GasCapture { std::move(*taken), std::move(*record), std::move(label) };
}

}
