// workspace-settings.json: read, checked saves and the enabled sources.
#include "app/device_settings/device_settings.h"

#include "library/files/damaged_name.h"
#include "library/files/temporary_sweep.h"
#include "platform/fs/flock.h"
#include "platform/runtime/runtime.h"

namespace quillon_lib::device_settings {

namespace json = ampora::json;
namespace files = library::files;
using ampora::fail;
using ampora::Result;

namespace {

Result<uint32_t> read_version(const json::Value& value)
{
    if (value.is_number_unsigned() || value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<uint64_t>() <= UINT32_MAX)
            return static_cast<uint32_t>(value.get<uint64_t>());
        if (!value.is_number_unsigned() && value.get<int64_t>() >= 0 && value.get<int64_t>() <= int64_t(UINT32_MAX))
            return static_cast<uint32_t>(value.get<int64_t>());
        return fail("invalid value: " + json::describe(value) + ", expected u32");
    }
    return fail(json::invalid_type(value, "u32"));
}

// The file's members; an error is the reader's text for a file that is not a settings file at all.
Result<SettingsFile> parse_members(std::string_view text)
{
    auto value = TRY(json::read(text));
    if (!value.is_object())
        return fail(json::invalid_type(value, "a map"));
    SettingsFile file;
    bool versioned = false;
    for (auto& [key, member] : value.items()) {
        if (key == "version") {
            file.version = TRY(read_version(member));
            versioned = true;
        } else {
            file.settings.emplace(key, std::move(member));
        }
    }
    if (!versioned)
        return fail("missing field `version`");
    return file;
}

std::string file_named(const std::filesystem::path& folder) { return (folder / settings_file_name).string(); }

std::string damaged_text(const std::filesystem::path& folder, const std::string& problem)
{
    return "The settings file " + file_named(folder) + " is damaged (" + problem
        + "). Saving a setting replaces it and keeps the damaged copy beside it.";
}

// A newer program's file is never replaced unannounced: every refusal says what a save does, and
// the save keeps the file byte for byte under a name that gives its version, so nothing of it is
// lost and the person can take it back; settings of version 1 are what a newer program reads too.
std::string other_version_text(const std::filesystem::path& folder, uint32_t version)
{
    return "The settings file " + file_named(folder) + " is of version " + std::to_string(version)
        + ", which this Ampora cannot read (Unsupported workspace settings version). Saving a setting replaces it "
          "with settings this Ampora reads, keeping that file beside it as workspace-settings.version-"
        + std::to_string(version) + "-<UTC time>.json.";
}

// The file as read; `damaged` holds the reader's text when it is not a settings file at all, and
// `other_version` the version of a file written by another program.
struct ReadFile {
    SettingsFile file;
    std::optional<std::string> damaged;
    std::optional<uint32_t> other_version;
    std::string bytes;
};

Result<ReadFile> read_file(const files::Dir* folder)
{
    ReadFile read;
    if (!folder || !TRY(folder->exists(settings_file_name)))
        return read;
    read.bytes = TRY(folder->bytes(settings_file_name, max_settings_bytes));
    auto parsed = parse_members(read.bytes);
    if (!parsed) {
        read.damaged = parsed.error().message;
        return read;
    }
    // A version this program does not know is another program's file, not a damaged one.
    if (parsed->version != 1) {
        read.other_version = parsed->version;
        return read;
    }
    read.file = std::move(*parsed);
    return read;
}

// The settings at `folder`, a damaged file or one of another version named in the error.
Result<SettingsFile> read_named(const std::filesystem::path& folder, const files::Dir* open)
{
    auto read = TRY(read_file(open));
    if (read.damaged)
        return fail(damaged_text(folder, *read.damaged));
    if (read.other_version)
        return fail(other_version_text(folder, *read.other_version));
    return std::move(read.file);
}

// Copies a file a save replaces, byte for byte, to a new name beside it that says what it is.
Result<void> keep_copy(const files::Dir& folder, const ReadFile& read)
{
    std::string why = read.other_version ? "version-" + std::to_string(*read.other_version) : "damaged";
    return folder.new_file(files::kept_name("workspace-settings", why), read.bytes);
}

bool one_of(const json::Value& value, std::initializer_list<uint64_t> allowed)
{
    if (!value.is_number_integer())
        return false;
    if (!value.is_number_unsigned() && value.get<int64_t>() < 0)
        return false;
    auto number = value.is_number_unsigned() ? value.get<uint64_t>() : static_cast<uint64_t>(value.get<int64_t>());
    return std::find(allowed.begin(), allowed.end(), number) != allowed.end();
}

// Checks a key and its value before anything touches the disk.
Result<void> check_setting(const std::string& key, const json::Value& value)
{
    if (key == "agent" || key == "layouts")
        return {};
    if (key == "assetRows" || key == "historyDays") {
        bool allowed = key == "assetRows" ? one_of(value, { 20, 40, 80 }) : one_of(value, { 7, 30, 90 });
        if (!allowed)
            return fail("Unsupported preference value");
        return {};
    }
    if (key == "zenthalZone") {
        TRY(zenthal::Zone::read(value));
        return {};
    }
    if (key == "enabledSources") {
        TRY(decode_switches(value));
        return {};
    }
    return fail("Unknown workspace setting");
}

// A stored null counts as not stored, so a key once saved as null can still be changed.
bool matches_expected(const SettingsFile& file, const std::string& key, const std::optional<json::Value>& expected)
{
    auto stored = file.settings.find(key);
    bool present = stored != file.settings.end() && !stored->second.is_null();
    bool expects_value = expected && !expected->is_null();
    if (!expects_value)
        return !present;
    return present && json::equal(stored->second, *expected);
}

Result<std::optional<files::Dir>> open_for_reading(const std::filesystem::path& folder)
{
    return files::Dir::root(folder, files::Create::No);
}

}

json::Value SettingsFile::map() const
{
    json::Value object = json::Value::object();
    for (auto& [key, value] : settings)
        object[key] = value;
    return object;
}

std::string SettingsFile::text() const
{
    std::string head = "{\n  \"version\": " + std::to_string(version);
    if (settings.empty())
        return head + "\n}";
    // The sorted pretty form of the settings alone starts with "{\n"; `version` goes in front.
    return head + ",\n" + json::write_sorted_pretty(map()).substr(2);
}

Result<SettingsFile> read(const files::Dir* folder)
{
    auto read = TRY(read_file(folder));
    if (read.damaged)
        return fail(*read.damaged);
    if (read.other_version)
        return fail("Unsupported workspace settings version");
    return std::move(read.file);
}

Result<std::filesystem::path> settings_folder(const ampora::shell::Application& app)
{
    if (!app.folders().app_data.empty())
        return app.folders().app_data;
    return TRY(ampora::paths::resolve_folders(app.config().identifier)).app_data;
}

Result<json::Value> read_settings(const std::filesystem::path& folder)
{
    auto open = TRY(open_for_reading(folder));
    auto file = TRY(read_named(folder, open ? &*open : nullptr));
    return file.map();
}

Result<json::Value> save(const std::filesystem::path& folder, const std::string& key, const json::Value& value,
    const std::optional<json::Value>& expected)
{
    TRY(check_setting(key, value));
    auto open = TRY(files::Dir::root(folder, files::Create::Yes));
    if (!open)
        return fail("Settings directory unavailable", ampora::ErrorKind::Unavailable);
    // Held until `open` closes, after the rename: saves of every running copy take turns.
    if (int error = ampora::fs::lock_exclusive(open->fd()); error != 0)
        return ampora::fail_os(error);

    // A damaged file, or one of another version, is replaced by settings that start empty; its
    // copy is kept first.
    auto read = TRY(read_file(&*open));
    SettingsFile& file = read.file;
    if (!matches_expected(file, key, expected))
        return fail("Workspace settings changed. Review the latest settings and try again.", ampora::ErrorKind::Stale);
    file.settings[key] = value;
    std::string text = file.text();
    if (text.size() > max_settings_bytes)
        return fail("Workspace settings exceed the size limit");
    if (read.damaged || read.other_version)
        TRY(keep_copy(*open, read));
    TRY(open->atomic(settings_file_name, text));
    return file.map();
}

void sweep_abandoned_saves(const std::filesystem::path& folder)
{
    auto open = open_for_reading(folder);
    if (open && *open)
        files::sweep_unlocked_temporaries(**open);
}

Result<EnabledSources> read_enabled_sources(const std::filesystem::path& folder)
{
    auto open = TRY(open_for_reading(folder));
    auto file = TRY(read_named(folder, open ? &*open : nullptr));
    EnabledSources sources;
    // A value the reader refuses is named with its file and key: the energy commands that stop on
    // it are otherwise far from the settings.
    auto unreadable = [&](const char* key, const ampora::Error& error) {
        return fail("The settings file " + file_named(folder) + " holds a value of " + key
            + " this Ampora cannot read (" + error.message + "). Saving that setting replaces it.");
    };
    if (auto stored = file.settings.find("enabledSources"); stored != file.settings.end()) {
        auto switches = decode_switches(stored->second);
        if (!switches)
            return unreadable("enabledSources", switches.error());
        sources.switches = std::move(*switches);
    }
    if (auto stored = file.settings.find("zenthalZone"); stored != file.settings.end()) {
        auto zone = zenthal::Zone::read(stored->second);
        if (!zone)
            return unreadable("zenthalZone", zone.error());
        sources.zone = std::move(*zone);
    }
    return sources;
}

boost::asio::awaitable<Result<EnabledSources>> enabled_sources(const ampora::shell::Application& app)
{
    auto folder = settings_folder(app);
    if (!folder)
        co_return std::unexpected(folder.error());
    // A named job: g++ 12 destroys a lambda with captures twice when it is made inside co_await.
    auto job = [path = *folder] { return read_enabled_sources(path); };
    std::optional<Result<EnabledSources>> answer;
    try {
        answer.emplace(co_await ampora::runtime::run_blocking(job));
    } catch (const std::exception& failure) {
        answer.emplace(fail(failure.what()));
    }
    co_return std::move(*answer);
}

}
