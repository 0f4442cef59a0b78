// Provider-key lookups served from memory, the grouped item's data form, and device-setting saves.
#include "app/credentials/credential_store.h"
#include "app/device_settings/device_settings.h"
#include "platform/uuid/uuid.h"
#include "tests/support/memory_keychain.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace quillon_lib;
using credentials::Provider;
using credentials::Secret;

namespace {

std::filesystem::path scratch_folder(const char* name)
{
    auto folder = std::filesystem::temp_directory_path() / (std::string(name) + "-" + ampora::Uuid::v4().to_string());
    std::filesystem::create_directories(folder);
    return folder;
}

}

// A fetcher asking for its key while the group is cached: two silent status queries, no data read.
static void SavedKeyFromTheVerifiedCache(benchmark::State& state)
{
    auto folder = scratch_folder("ampora-bench-keys");
    ampora::keychain::MemoryKeychain keychain;
    keychain.am_observe_keychain();
    credentials::CredentialStore store(keychain, ampora::Clock::system());
    store.set_service("com.example.bench.api-keys");
    store.set_config_dir(folder);
    for (Provider provider : credentials::all_providers) {
        if (auto saved = store.save_data_credential(provider, Secret(std::string(64, 'k'))); !saved)
            return state.SkipWithError(saved.error().message.c_str());
    }
    if (auto unlocked = store.unlock_data_credentials(); !unlocked)
        return state.SkipWithError(unlocked.error().message.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.saved_key(Provider::Entsoe));
    std::filesystem::remove_all(folder);
}
BENCHMARK(SavedKeyFromTheVerifiedCache);

// Writing and reading back the grouped item's data with all nine keys of the largest size.
static void GroupDataRoundTrip(benchmark::State& state)
{
    credentials::shared::Keys keys;
    for (Provider provider : credentials::all_providers)
        keys.set(provider, Secret(std::string(4096, 'k')));
    for (auto _ : state) {
        Secret data = credentials::shared::serialise(keys);
        benchmark::DoNotOptimize(credentials::shared::parse(data.view()));
    }
}
BENCHMARK(GroupDataRoundTrip);

// One checked save of a setting: flock, read, compare, atomic replace with two flushes.
static void SaveDeviceSetting(benchmark::State& state)
{
    auto folder = scratch_folder("ampora-bench-settings");
    ampora::json::Value current(20);
    if (auto saved = device_settings::save(folder, "assetRows", current, std::nullopt); !saved)
        return state.SkipWithError(saved.error().message.c_str());
    for (auto _ : state) {
        ampora::json::Value next(current.get<int>() == 20 ? 40 : 20);
        benchmark::DoNotOptimize(device_settings::save(folder, "assetRows", next, current));
        current = next;
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(SaveDeviceSetting);
