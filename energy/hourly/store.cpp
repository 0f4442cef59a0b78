// Reading and the locked, atomic rewrite of hourly day files.
#include "energy/hourly/store.h"

#include "energy/hourly/day_json.h"
#include "energy/hourly/merge.h"
#include "library/files/dir.h"
#include "platform/fs/flock.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <unistd.h>

namespace quillon_lib::energy_hourly {

namespace {

namespace files = quillon_lib::library::files;

constexpr std::string_view invalid_day_text = "The stored hourly readings are not valid.";

std::mutex& hourly_store_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// ".tmp" and six random letters and digits.
std::string hourly_temporary_name()
{
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator { std::random_device {}() };
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string name = ".tmp";
    for (int i = 0; i < 6; ++i)
        name += alphabet[pick(generator)];
    return name;
}

// Whether `name` is one `hourly_temporary_name` could have made.
bool hourly_temporary(std::string_view name)
{
    return name.size() == 10 && name.starts_with(".tmp")
        && std::ranges::all_of(name.substr(4), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Removes what killed writes left, once per folder and process, with the folder's lock held: every write holds
// that lock from its temporary to its rename, in any running copy, so a temporary seen now is no write's.
void sweep_hourly_temporaries(const files::Dir& dir, const std::filesystem::path& folder)
{
    static std::set<std::filesystem::path> swept;
    if (!swept.insert(folder).second)
        return;
    auto entries = dir.names();
    if (!entries)
        return;
    bool removed = false;
    for (const auto& entry : *entries) {
        if (entry.kind == files::EntryKind::File && hourly_temporary(entry.name))
            removed |= dir.remove(entry.name).has_value();
    }
    if (removed)
        ampora::discard(dir.sync());
}

// Sweeps only when no write is under way; the next open tries again otherwise.
void sweep_unless_writing(const files::Dir& dir, const std::filesystem::path& folder)
{
    std::scoped_lock process_lock(hourly_store_mutex());
    auto attempt = ampora::fs::try_lock_exclusive(dir.fd());
    if (attempt && *attempt == ampora::fs::LockAttempt::Locked) {
        sweep_hourly_temporaries(dir, folder);
        ampora::fs::unlock(dir.fd());
    }
}

ampora::Result<std::optional<HourlyDay>> hourly_read_in(const files::Dir& folder, std::string_view day)
{
    std::string name = std::string(day) + ".json";
    auto bytes = folder.bytes(name, UINT64_MAX);
    if (!bytes) {
        if (bytes.error().os_code == ENOENT)
            return std::optional<HourlyDay>();
        return ampora::fail("Could not read the hourly readings: " + bytes.error().message);
    }
    auto parsed = read_day(*bytes);
    if (!parsed || parsed->day != day)
        return ampora::fail(std::string(invalid_day_text));
    return std::optional<HourlyDay>(std::move(*parsed));
}

}

std::filesystem::path store_dir(const std::filesystem::path& app_data) { return app_data / "Hourly"; }

ampora::Result<ampora::utc::Day> parse_day(std::string_view text)
{
    auto day = ampora::utc::parse_day(text);
    if (!day)
        return ampora::fail("Enter a UTC day as YYYY-MM-DD.", ampora::ErrorKind::InvalidInput);
    return *day;
}

std::string now(const ampora::Clock& clock) { return ampora::utc::format_rfc3339(clock.now(), 3); }

ampora::Result<std::optional<HourlyDay>> read(const std::filesystem::path& folder, std::string_view day)
{
    TRY(parse_day(day));
    auto opened = files::Dir::root(folder, files::Create::No);
    if (!opened) {
        if (opened.error().is(ampora::ErrorKind::NotFound))
            return std::optional<HourlyDay>();
        return ampora::fail("Could not read the hourly readings: " + opened.error().message);
    }
    if (!*opened)
        return std::optional<HourlyDay>();
    sweep_unless_writing(**opened, folder);
    return hourly_read_in(**opened, day);
}

void sweep_temporaries(const std::filesystem::path& folder)
{
    auto opened = files::Dir::root(folder, files::Create::No);
    if (opened && *opened)
        sweep_unless_writing(**opened, folder);
}

ampora::Result<HourlyDay> merge_into(const std::filesystem::path& folder, const HourlyDay& fresh)
{
    // The mutex first: flock is per open file, so two threads of this process would not exclude
    // each other through it.
    std::scoped_lock process_lock(hourly_store_mutex());
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (error)
        return ampora::fail(ampora::os_error(error.value()));
    std::optional<files::Dir> opened = TRY(files::Dir::root(folder, files::Create::Yes));
    if (!opened)
        return ampora::fail(ampora::os_error(ENOENT));
    files::Dir& dir = *opened;
    // Another running copy of the program merges under the same folder lock, released when `dir` closes.
    if (int failed = ampora::fs::lock_exclusive(dir.fd()); failed != 0)
        return ampora::fail(ampora::os_error(failed));
    sweep_hourly_temporaries(dir, folder);

    // A stored day that cannot be read is replaced.
    auto stored = hourly_read_in(dir, fresh.day);
    HourlyDay merged = merge(stored ? std::move(*stored) : std::nullopt, fresh);
    TRY(parse_day(merged.day));

    std::string temporary = hourly_temporary_name();
    TRY(dir.new_file(temporary, write_day(merged)));
    auto published = dir.publish(temporary, dir, merged.day + ".json", files::Replace::Yes);
    if (!published) {
        ampora::discard(dir.remove(temporary)); // the rename's failure is the one to report
        return ampora::fail(std::move(published.error()));
    }
    return merged;
}

bool incomplete_day(std::string_view day, std::optional<std::string_view> bound, const ampora::Clock& clock)
{
    std::string today = ampora::utc::format_day(ampora::utc::day_of(clock.now()));
    if (day >= std::string_view(today))
        return true;
    return bound && day > *bound;
}

}
