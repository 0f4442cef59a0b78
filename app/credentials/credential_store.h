// The process's credential session and what the rest of the program asks of it: the saved key of
// a provider, the key-group lock, the status rows and the six operations of the credential
// commands.
#pragma once

#include "app/credentials/key_group.h"
#include "library/files/dir.h"
#include "platform/json/json.h"
#include "platform/shell/application.h"

#include <filesystem>
#include <mutex>
#include <span>

namespace quillon_lib::credentials {

inline constexpr std::string_view lock_folder_name = ".provider-keys-lock";
inline constexpr std::string_view default_service = "com.tarnell.ampora.api-keys";
// The answer of every credential command once the session cannot be trusted any more.
inline constexpr std::string_view unlock_store_text = "Unlock the system credential store and try again.";

enum class Storage { Shared, Legacy };

// One row of the settings view.
struct CredentialStatus {
    Provider provider;
    bool saved = false;
    std::optional<Storage> storage;
    bool environment = false;
    bool store_available = false;
    // Why the keyring could not be inspected, as the person reads it; none when it could.
    std::optional<std::string> store_problem;

    ampora::json::Value to_json() const;
};

// The keys of the process held in memory, behind the store's one mutex.
class CredentialSession {
public:
    // The provider's single-item key, served from the authorized-key list while the item's stamp
    // is unchanged and the window has not passed.
    std::optional<Secret> read_key(const mac_keychain::Items& items, Provider provider, Instant now);
    void drop(Provider provider);
    void clear();

    std::vector<AuthorizedKey> authorized;
    shared::Cache::Slot group_cache;
    // Set when an operation failed unexpectedly while holding the mutex.
    bool failed = false;
};

// The program that an agent turn starts.
enum class AgentProgram { ClaudeCode, Codex };

class CredentialStore {
public:
    CredentialStore(Keychain& keychain, const ampora::Clock& clock)
        : m_keychain(keychain)
        , m_clock(clock)
    {
    }

    // Each is set once; the first value wins.
    void set_service(std::string service);
    void set_config_dir(std::filesystem::path folder);

    Keychain& keychain() { return m_keychain; }

    // The provider's saved key, or none when no usable one exists. Blocks; never fails.
    std::optional<Secret> saved_key(Provider provider);
    // The key an agent turn hands to its program: Codex takes the saved key, else the
    // environment's; Claude Code only the saved key.
    std::optional<Secret> agent_key(AgentProgram program);

    // The open ".provider-keys-lock" folder holding an exclusive flock.
    Result<library::files::Dir> lock_group();

    // One row per provider in the given order, from the grouped item's status.
    std::vector<CredentialStatus> status_rows(const GroupStatus& group, std::span<const Provider> providers);

    std::vector<CredentialStatus> read_data_credentials();
    Result<void> save_data_credential(Provider provider, const Secret& value);
    Result<void> remove_data_credential(Provider provider);
    Result<void> group_data_credentials();
    Result<void> unlock_data_credentials();
    Result<void> forget_session_credentials();

private:
    mac_keychain::Items items();
    std::optional<std::filesystem::path> config_dir();
    // Runs `work` on the session with the mutex held; a failed session answers the unlock text,
    // and an exception marks it failed.
    template<typename Work>
    auto with_session(Work work) -> std::invoke_result_t<Work&, CredentialSession&>;

    Keychain& m_keychain;
    const ampora::Clock& m_clock;

    std::mutex m_settings_lock;
    std::optional<std::string> m_service;
    std::optional<std::filesystem::path> m_config_dir;

    std::mutex m_store;
    CredentialSession m_session;
};

// The process-wide store on the Secret Service and the system clock.
CredentialStore& credential_store();

// The setup step's first action: the keyring service name "<identifier>.api-keys", the settings
// folder for the key-group lock, and the keyring change observer (registered even when the folder
// cannot be resolved).
void configure_service(ampora::shell::Application& app);

// The process-wide store's saved key.
std::optional<Secret> saved_key(Provider provider);

// The process-wide store's key for an agent turn's program. Blocks; never fails.
std::optional<Secret> agent_key(AgentProgram program);

}
