// The credential session, saved-key lookup, key-group lock and credential operations.
#include "app/credentials/credential_store.h"

#include "app/accepted_key.h"
#include "platform/fs/flock.h"
#include "platform/keychain/secret_service.h"

#include <algorithm>
#include <type_traits>

namespace quillon_lib::credentials {

using ampora::fail;
namespace files = library::files;

namespace {

// Lets unusable_session tell at compile time whether an operation answers with a Result or with a
// plain value.
template<typename T>
struct IsResult : std::false_type {
};
template<typename T>
struct IsResult<Result<T>> : std::true_type {
};

// What a session operation answers when the session cannot be used: the unlock text for the
// commands, no key for lookups.
template<typename R>
R unusable_session()
{
    // The two cases must stay apart: an empty Result<void> means success, so returning R {} for it
    // would report a failed session as a completed command.
    if constexpr (IsResult<R>::value)
        return fail(std::string(unlock_store_text));
    else
        return R {};
}

constexpr std::string_view settings_unavailable = "Settings directory unavailable.";

}

// Absent values are written as null rather than left out, so each row carries the same six keys.
ampora::json::Value CredentialStatus::to_json() const
{
    auto row = ampora::json::Value::object();
    row["provider"] = std::string(json_name(provider));
    row["saved"] = saved;
    if (storage)
        row["storage"] = *storage == Storage::Shared ? "shared" : "legacy";
    else
        row["storage"] = nullptr;
    row["environment"] = environment;
    row["storeAvailable"] = store_available;
    if (store_problem)
        row["storeProblem"] = *store_problem;
    else
        row["storeProblem"] = nullptr;
    return row;
}

// Touches the authorized list without a lock of its own, so it has to run inside with_session. The
// caller gets a copy of the key and the list keeps its own.
std::optional<Secret> CredentialSession::read_key(const mac_keychain::Items& items, Provider provider, Instant now)
{
    std::erase_if(authorized, [&](const AuthorizedKey& record) { return record.expiry <= now; });
    auto stamp = mac_keychain::stamp(items, provider);
    // Without a stamp nothing can show that the item is unchanged, so remembered keys are passed
    // over and the item is read.
    if (stamp) {
        for (auto& record : authorized) {
            if (record.provider == provider && record.stamp == *stamp && record.expiry > now)
                return record.key.copy();
        }
    }
    // Whatever is still remembered for this provider is outdated or cannot be verified. Dropping
    // it before the read also keeps the list at one record per provider at most.
    drop(provider);

    auto read = mac_keychain::read_single(items, provider);
    // A stored text that breaks the key rule counts as no key and is not remembered.
    if (!read || !accepted_key_text(read->view()))
        return std::nullopt;
    if (stamp) {
        // Remembered only when the item held still while it was read.
        auto again = mac_keychain::stamp(items, provider);
        // If the stamp was S1 before the read and is S2 now, the key is still answered but not
        // kept, so the next call reads the item again.
        if (again && *again == *stamp)
            authorized.push_back({ read->copy(), now + authorization_window, *stamp, provider });
    }
    return std::move(*read);
}

void CredentialSession::drop(Provider provider)
{
    std::erase_if(authorized, [&](const AuthorizedKey& record) { return record.provider == provider; });
}

// The failed flag is left as it is: emptying the session does not bring a failed one back into
// use.
void CredentialSession::clear()
{
    group_cache.reset();
    authorized.clear();
}

void CredentialStore::set_service(std::string service)
{
    std::lock_guard lock(m_settings_lock);
    if (!m_service)
        m_service = std::move(service);
}

void CredentialStore::set_config_dir(std::filesystem::path folder)
{
    std::lock_guard lock(m_settings_lock);
    if (!m_config_dir)
        m_config_dir = std::move(folder);
}

std::optional<std::filesystem::path> CredentialStore::config_dir()
{
    std::lock_guard lock(m_settings_lock);
    return m_config_dir;
}

// Callers fetch this before they enter with_session, so the settings lock and the session mutex
// are not held together. Until a service name has been set, the default one is used.
mac_keychain::Items CredentialStore::items()
{
    std::lock_guard lock(m_settings_lock);
    return { m_keychain, m_service ? *m_service : std::string(default_service) };
}

// The mutex is not recursive, so the work must not call a store method that enters with_session
// again.
template<typename Work>
auto CredentialStore::with_session(Work work) -> std::invoke_result_t<Work&, CredentialSession&>
{
    using Answer = std::invoke_result_t<Work&, CredentialSession&>;
    std::lock_guard lock(m_store);
    if (m_session.failed)
        return unusable_session<Answer>();
    try {
        return work(m_session);
    } catch (...) {
        // The exception may have left the session half changed, so it is not used again. An error
        // that the work returns as a Result does not come this way and leaves the session usable.
        m_session.failed = true;
        return unusable_session<Answer>();
    }
}

// The flock lasts only as long as the returned folder stays open, so callers keep it in a local
// variable until their edit is done. It keeps several running copies of the program from editing
// the group at the same time.
Result<files::Dir> CredentialStore::lock_group()
{
    auto folder = config_dir();
    if (!folder)
        return fail(std::string(settings_unavailable));
    auto settings = TRY(files::Dir::root(*folder, files::Create::Yes));
    if (!settings)
        return fail(std::string(settings_unavailable));
    // Creation is tried first and its failure examined afterwards. A folder left by an earlier
    // run, or made by another copy a moment ago, is fine; the creation error is reported only when
    // there is still no folder.
    if (auto made = settings->mkdir(lock_folder_name); !made) {
        if (!TRY(settings->exists(lock_folder_name)))
            return std::unexpected(made.error());
    }
    // Empty when the folder was removed between the step above and this one.
    auto lock = TRY(settings->sub_if_present(lock_folder_name));
    if (!lock)
        return fail("Folder " + std::string(lock_folder_name) + " no longer exists.", ampora::ErrorKind::NotFound);
    if (int error = ampora::fs::lock_exclusive(lock->fd()); error != 0)
        return ampora::fail_os(error);
    return std::move(*lock);
}

// Looks in the group first and then at the provider's single item, entering the session twice. The
// file lock is taken between the two, never inside: the saving commands take the file lock first
// and the mutex second, and the opposite order here could leave two threads waiting for each
// other.
std::optional<Secret> CredentialStore::saved_key(Provider provider)
{
    auto target = items();
    mac_keychain::Group group(target);

    // A key, an error (which counts as no key) or a failed session ends the lookup here; only a
    // group without the provider's key goes on to the single item.
    struct GroupAnswer {
        // True by default, so that the empty answer of a failed session ends the lookup just as a
        // lookup error does.
        bool final = true;
        std::optional<Secret> key;
    };
    auto grouped = with_session([&](CredentialSession& session) -> GroupAnswer {
        auto found = shared::Cache::lookup(session.group_cache, group, provider, m_clock);
        if (!found)
            return {};
        if (*found)
            return { true, std::move(*found) };
        return { false, std::nullopt };
    });
    if (grouped.final)
        return std::move(grouped.key);

    // Asked before the lock is taken, so a provider without a single item costs neither the lock
    // folder nor a wait for it.
    auto presence = mac_keychain::presence(target, provider);
    if (!presence.answered || !presence.present)
        return std::nullopt;

    // Without the lock the key is still answered, only not copied into the group.
    auto lock = lock_group();
    return with_session([&](CredentialSession& session) -> std::optional<Secret> {
        // Looked up again because another thread or another copy may have put the key into the
        // group while this one waited for the lock.
        auto found = shared::Cache::lookup(session.group_cache, group, provider, m_clock);
        if (!found)
            return std::nullopt;
        if (*found)
            return std::move(*found);
        auto key = session.read_key(target, provider, m_clock.steady_now());
        if (!key || !lock)
            return key;
        // read_key leaves a record only when the item's stamp held still. Without one there is no
        // stamp to adopt the key under, and the key is just answered.
        auto record = std::find_if(session.authorized.begin(), session.authorized.end(),
            [&](const AuthorizedKey& entry) { return entry.provider == provider; });
        // A failed adoption changes nothing: the key is answered anyway and adopted on a later use.
        if (record != session.authorized.end())
            ampora::discard(shared::Cache::edit(
                session.group_cache, target, shared::Adoption { provider, record->stamp, *key }, m_clock));
        return key;
    });
}

std::optional<Secret> CredentialStore::agent_key(AgentProgram program)
{
    if (program == AgentProgram::ClaudeCode)
        return saved_key(Provider::Anthropic);
    if (auto key = saved_key(Provider::Openai))
        return key;
    return environment_key(Provider::Openai);
}

// A grouped key hides a single item of the same provider, which is then not even asked for. When
// the group could not be inspected, single items are skipped too and each row carries the same
// problem text.
std::vector<CredentialStatus> CredentialStore::status_rows(
    const GroupStatus& group, std::span<const Provider> providers)
{
    auto target = items();
    std::vector<CredentialStatus> rows;
    for (Provider provider : providers) {
        CredentialStatus row { .provider = provider };
        if (!group) {
            row.store_available = false;
            row.store_problem = group.error().message;
        } else if (*group && ((*group)->mask & bit_of(provider))) {
            row.saved = true;
            row.storage = Storage::Shared;
            row.store_available = true;
        } else {
            auto presence = mac_keychain::presence(target, provider);
            row.saved = presence.answered && presence.present;
            if (row.saved)
                row.storage = Storage::Legacy;
            row.store_available = presence.answered;
        }
        row.environment = environment_key(provider).has_value();
        rows.push_back(row);
    }
    return rows;
}

// Uses neither the session nor the file lock, so the rows can still be shown after the session has
// failed.
std::vector<CredentialStatus> CredentialStore::read_data_credentials()
{
    auto target = items();
    return status_rows(mac_keychain::Group(target).info(), all_providers);
}

Result<void> CredentialStore::save_data_credential(Provider provider, const Secret& value)
{
    // Checked before anything else, so a refused value creates no settings folder and does not
    // reach the keyring.
    if (!accepted_key_text(value.view()))
        return fail("Enter an API key of 1 to 4096 characters without spaces or control characters.");
    // Held until the method returns, so that the edit's reading and writing are one step for other
    // copies that take this lock. It comes before the session mutex, as in saved_key.
    auto lock = TRY(lock_group());
    auto target = items();
    return with_session([&](CredentialSession& session) -> Result<void> {
        // Forgotten before the edit, so that the old single-item key cannot be served from memory
        // after the change.
        session.drop(provider);
        return shared::Cache::edit(session.group_cache, target, shared::Saving { provider, value }, m_clock);
    });
}

Result<void> CredentialStore::remove_data_credential(Provider provider)
{
    auto lock = TRY(lock_group());
    auto target = items();
    return with_session([&](CredentialSession& session) -> Result<void> {
        session.drop(provider);
        auto status = TRY(mac_keychain::Group(target).info());
        // The mask alone tells where the key lives. Without a group, or with this provider's bit
        // clear, only the single item is removed.
        if (status && (status->mask & bit_of(provider)))
            return shared::Cache::edit(session.group_cache, target, shared::Removal { provider }, m_clock);
        return mac_keychain::remove(target, provider);
    });
}

Result<void> CredentialStore::group_data_credentials()
{
    auto lock = TRY(lock_group());
    auto target = items();
    return with_session([&](CredentialSession& session) -> Result<void> {
        return shared::Cache::edit(session.group_cache, target, shared::Gathering { session.authorized }, m_clock);
    });
}

// Loads the whole group into the session so that later lookups need no read. It changes nothing in
// the keyring and so takes no file lock.
Result<void> CredentialStore::unlock_data_credentials()
{
    auto target = items();
    return with_session([&](CredentialSession& session) -> Result<void> {
        mac_keychain::Group group(target);
        auto status = TRY(group.info());
        // A mask of 0 is a group whose last key was removed: the item still exists but holds
        // nothing to unlock.
        if (!status || status->mask == 0)
            return fail("No grouped provider keys.");
        // Without a stamp a later change could not be noticed, so nothing may be kept in memory.
        if (!status->stamp)
            return fail(
                "Keychain could not verify session access. Lock and unlock the login keychain, then try again.");
        TRY(shared::Cache::fill(session.group_cache, group, *status, m_clock.steady_now()));
        // A fill can succeed and still leave the slot empty, when the group changed while it was
        // being read.
        if (!session.group_cache)
            return fail("Keychain access changed during authorization. Choose Unlock keys again.");
        return {};
    });
}

Result<void> CredentialStore::forget_session_credentials()
{
    return with_session([&](CredentialSession& session) -> Result<void> {
        session.clear();
        return {};
    });
}

CredentialStore& credential_store()
{
    // Lives until the process ends, like the keyring connection it uses.
    static CredentialStore* store = new CredentialStore(ampora::keychain::system_keychain(), ampora::Clock::system());
    return *store;
}

void configure_service(ampora::shell::Application& app)
{
    CredentialStore& store = credential_store();
    // Until this has run, lookups use the default service name and so look at other items. A
    // second call has no effect, since the first name stays.
    store.set_service(app.config().identifier + ".api-keys");
    if (auto folders = ampora::paths::resolve_folders(app.config().identifier))
        store.set_config_dir(folders->app_data);
    (void)store.keychain().am_observe_keychain();
}

std::optional<Secret> saved_key(Provider provider) { return credential_store().saved_key(provider); }

std::optional<Secret> agent_key(AgentProgram program) { return credential_store().agent_key(program); }

}
