/*
 * Tests the credential store against a keyring in memory, a clock that is moved by hand and a
 * temporary settings folder, so the person's own keyring is not touched. The tests change the
 * keyring through the store or behind its back, then compare the stored JSON, its mask and the
 * error texts. Counters of data reads and writes show what was served from memory. Further stores
 * over the same keyring play other copies or missing settings, and a keyring that throws covers
 * the failed session.
 */
#include "app/credentials/credential_store.h"

#include "platform/uuid/uuid.h"
#include "tests/support/memory_keychain.h"
#include "tests/support/scoped_variable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace quillon_lib::credentials;
using ampora::keychain::MemoryKeychain;
namespace status = ampora::keychain::status;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view service = "com.example.test.api-keys";
constexpr std::string_view unlock_text = "Unlock the system credential store and try again.";

using quillon_lib::testing::ScopedVariable;

// The random part of the name keeps tests that run at the same time out of each other's folders.
fs::path fresh_folder()
{
    auto folder = fs::path(::testing::TempDir()) / ("credentials-" + ampora::Uuid::v4().to_string());
    fs::create_directories(folder);
    return folder;
}

// The order of the members matters: the store refers to the keyring and the clock, so both must be
// declared before it, which also makes them outlive it.
class CredentialStoreTest : public ::testing::Test {
protected:
    CredentialStoreTest()
        : m_store(m_keychain, m_clock)
    {
        // Switches on the stamps. Without them the store would keep nothing in memory and the
        // tests that count reads would fail.
        m_keychain.am_observe_keychain();
        m_store.set_service(std::string(service));
        // The folder is only named here, not created, so a test can tell from its absence that the
        // store never reached the lock.
        m_store.set_config_dir(m_folder / "settings");
    }
    ~CredentialStoreTest() override { fs::remove_all(m_folder); }

    std::optional<MemoryKeychain::Item> group() const { return m_keychain.item(service, group_account); }
    // Needs an existing group with a mask of two bytes. The high byte comes first: the bytes 0x00
    // and 0x81 give 0x0081.
    uint16_t group_mask() const
    {
        std::string mask = *group()->generic;
        return static_cast<uint16_t>((static_cast<unsigned char>(mask[0]) << 8) | static_cast<unsigned char>(mask[1]));
    }
    // A single item of the earlier layout, as someone outside the program left it.
    void put_single(Provider provider, std::string_view key) { m_keychain.put(service, variable_name(provider), key); }
    // Writes the grouped item behind the program's back.
    void put_group(std::string_view data, uint16_t mask)
    {
        m_keychain.put(service, group_account, data, std::string { char(mask >> 8), char(mask & 0xFF) });
    }

    // Turns a missing key into a visible word, so that one comparison covers both outcomes and a
    // failure prints readably.
    std::string saved(Provider provider)
    {
        auto key = m_store.saved_key(provider);
        return key ? std::string(key->view()) : std::string("<none>");
    }

    // Reads the status afresh on each call, so it also shows changes made since the last one.
    CredentialStatus row(Provider provider) { return m_store.read_data_credentials()[index_of(provider)]; }

    fs::path m_folder = fresh_folder();
    MemoryKeychain m_keychain;
    ampora::ManualClock m_clock;
    CredentialStore m_store;
    // These three variables are unset for the length of each test, so that keys in the developer's
    // own environment cannot change the results.
    ScopedVariable m_agsi { "AGSI_API_KEY", std::nullopt };
    ScopedVariable m_openai { "OPENAI_API_KEY", std::nullopt };
    ScopedVariable m_anthropic { "ANTHROPIC_API_KEY", std::nullopt };
};

}

TEST_F(CredentialStoreTest, SavingCreatesTheGroupAndKeepsEarlierKeys)
{
    ASSERT_TRUE(m_store.save_data_credential(Provider::Agsi, Secret("agsi-key")));
    EXPECT_EQ(group()->label, "Ampora provider keys");
    EXPECT_EQ(group()->data, R"({"agsi":"agsi-key"})");
    EXPECT_EQ(group_mask(), 0x0001);

    ASSERT_TRUE(m_store.save_data_credential(Provider::NetzClientId, Secret("netz-id")));
    EXPECT_EQ(group()->data, R"({"agsi":"agsi-key","netzClientId":"netz-id"})");
    // Agsi has bit 0 and NetzClientId bit 7: 0x0001 | 0x0080 = 0x0081.
    EXPECT_EQ(group_mask(), 0x0081);

    ASSERT_TRUE(m_store.save_data_credential(Provider::Agsi, Secret("replaced")));
    // Saving a provider again replaces its value and leaves the other key as it was.
    EXPECT_EQ(group()->data, R"({"agsi":"replaced","netzClientId":"netz-id"})");
    EXPECT_EQ(saved(Provider::Agsi), "replaced");
    EXPECT_TRUE(fs::is_directory(m_folder / "settings" / ".provider-keys-lock"));
}

TEST_F(CredentialStoreTest, RemovingTheOnlyKeyLeavesAnEmptyGroup)
{
    ASSERT_TRUE(m_store.save_data_credential(Provider::Entsoe, Secret("e")));
    ASSERT_TRUE(m_store.remove_data_credential(Provider::Entsoe));
    // The group item stays behind with an empty object instead of being deleted.
    EXPECT_EQ(group()->data, "{}");
    EXPECT_EQ(group_mask(), 0);
    EXPECT_EQ(saved(Provider::Entsoe), "<none>");
    // Neither grouped nor single: nothing to do, and no error.
    EXPECT_TRUE(m_store.remove_data_credential(Provider::Fingrid));
}

TEST_F(CredentialStoreTest, KeysThatFailTheRuleAreRefusedBeforeTheKeychainIsTouched)
{
    // One value for each way to fail: a space, control characters, DEL just above the printable
    // range, bytes outside ASCII, no text at all, and one character more than the 4096 allowed.
    for (std::string value : { std::string("with space"), std::string("tab\tkey"), std::string("line\nbreak"),
             std::string("del\x7f"), std::string("caf\xc3\xa9"), std::string(), std::string(4097, 'k') }) {
        auto saved = m_store.save_data_credential(Provider::Agsi, Secret(value));
        ASSERT_FALSE(saved);
        EXPECT_EQ(
            saved.error().message, "Enter an API key of 1 to 4096 characters without spaces or control characters.");
    }
    EXPECT_FALSE(group());
    EXPECT_EQ(m_keychain.approval_requests(), 0u);
    // The missing folder shows that the refusal came before the key-group lock was asked for.
    EXPECT_FALSE(fs::exists(m_folder / "settings"));
    // The other side of both limits: exactly 4096 characters, each of them the last printable
    // ASCII character.
    EXPECT_TRUE(m_store.save_data_credential(Provider::Agsi, Secret(std::string(4096, '~'))));
}

TEST_F(CredentialStoreTest, ALockedKeychainAnswersTheUnlockTextsAndChangesNothing)
{
    ASSERT_TRUE(m_store.save_data_credential(Provider::Agsi, Secret("kept")));
    m_keychain.lock();

    auto saved = m_store.save_data_credential(Provider::Alsi, Secret("new"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message,
        "Cannot inspect the grouped provider keys. Unlock the default keyring in GNOME Keyring and try again.");
    EXPECT_EQ(m_store.remove_data_credential(Provider::Agsi).error().message,
        "Cannot inspect the grouped provider keys. Unlock the default keyring in GNOME Keyring and try again.");
    EXPECT_EQ(m_store.unlock_data_credentials().error().message,
        "Cannot inspect the grouped provider keys. Unlock the default keyring in GNOME Keyring and try again.");
    EXPECT_EQ(m_store.group_data_credentials().error().message,
        "Cannot inspect the grouped provider keys. Unlock the default keyring in GNOME Keyring and try again.");
    // A lookup has no error to give, so a locked keyring looks like a missing key. The "this->" is
    // needed because the local result hides the method of the same name.
    EXPECT_EQ(this->saved(Provider::Agsi), "<none>");
    // With the group not inspectable, no row may claim a saved key or a storage place, not even
    // for the key saved above.
    for (auto& row : m_store.read_data_credentials()) {
        EXPECT_FALSE(row.saved);
        EXPECT_FALSE(row.storage);
        EXPECT_FALSE(row.store_available);
    }

    m_keychain.unlock();
    // None of the refused commands left a trace, and the same store works again without being made
    // anew.
    EXPECT_EQ(group()->data, R"({"agsi":"kept"})");
    EXPECT_EQ(this->saved(Provider::Agsi), "kept");
}

TEST_F(CredentialStoreTest, AMissingKeyringServiceIsToldFromALockedKeyring)
{
    m_keychain.set_unreachable(true);
    auto saved = m_store.save_data_credential(Provider::Alsi, Secret("new"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message,
        "Cannot inspect the grouped provider keys. No keyring service is running in this session. Start GNOME "
        "Keyring (or another Secret Service keyring) and try again.");
    m_keychain.set_unreachable(false);
    // An error that is returned does not end the session, so the same store can save as soon as
    // the service is back.
    EXPECT_TRUE(m_store.save_data_credential(Provider::Alsi, Secret("new")));
}

TEST_F(CredentialStoreTest, TheGroupIsReadOnceAndReadAgainWhenItsStampChanges)
{
    ASSERT_TRUE(m_store.save_data_credential(Provider::Agsi, Secret("one")));
    size_t reads = m_keychain.data_reads();
    EXPECT_EQ(saved(Provider::Agsi), "one");
    EXPECT_EQ(saved(Provider::Agsi), "one");
    // Saving does not leave the group in memory: the first lookup reads it, and the second is
    // served from what the first one kept.
    EXPECT_EQ(m_keychain.data_reads(), reads + 1);

    // Changed outside the program with the same mask and modification date.
    put_group(R"({"agsi":"two"})", 0x0001);
    // Mask and date are as before, so only the stamp can have told the store that its copy is out
    // of date.
    EXPECT_EQ(saved(Provider::Agsi), "two");
    EXPECT_EQ(m_keychain.data_reads(), reads + 2);

    // A lock and unlock changes every stamp.
    m_keychain.lock();
    m_keychain.unlock();
    EXPECT_EQ(saved(Provider::Agsi), "two");
    // The content is the same, yet the changed stamp alone makes the store read again.
    EXPECT_EQ(m_keychain.data_reads(), reads + 3);
}

TEST_F(CredentialStoreTest, WithoutStampsNothingIsCachedAndUnlockCannotVerify)
{
    // am_observe_keychain is deliberately not called on this keyring, so its items have no stamps.
    MemoryKeychain unobserved;
    CredentialStore store(unobserved, m_clock);
    store.set_service(std::string(service));
    store.set_config_dir(m_folder / "other");
    ASSERT_TRUE(store.save_data_credential(Provider::Agsi, Secret("k")));
    store.saved_key(Provider::Agsi);
    store.saved_key(Provider::Agsi);
    // Two lookups cost two reads. The save adds none, as there was no group to read before it.
    EXPECT_EQ(unobserved.data_reads(), 2u);
    // The group exists and can be read, but without a stamp unlocking refuses to keep it.
    EXPECT_EQ(store.unlock_data_credentials().error().message,
        "Keychain could not verify session access. Lock and unlock the login keychain, then try again.");
}

TEST_F(CredentialStoreTest, UnlockServesEveryKeyForEightHoursOfTheMonotonicClock)
{
    // Before the first save there is no group at all, which unlocking reports as an error and not
    // as an empty success.
    EXPECT_EQ(m_store.unlock_data_credentials().error().message, "No grouped provider keys.");
    ASSERT_TRUE(m_store.save_data_credential(Provider::Agsi, Secret("a")));
    ASSERT_TRUE(m_store.save_data_credential(Provider::Openai, Secret("o")));
    ASSERT_TRUE(m_store.unlock_data_credentials());
    size_t reads = m_keychain.data_reads();

    // 28799 seconds is one second short of eight hours (28800), so both keys must still come from
    // memory.
    m_clock.advance(std::chrono::seconds(28799));
    EXPECT_EQ(saved(Provider::Agsi), "a");
    EXPECT_EQ(saved(Provider::Openai), "o");
    EXPECT_EQ(m_keychain.data_reads(), reads);

    m_clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(saved(Provider::Agsi), "a");
    // At exactly 28800 seconds the window is over. This one read puts the group back into memory,
    // which is why the session has to be forgotten before the next read can be seen.
    EXPECT_EQ(m_keychain.data_reads(), reads + 1);

    // Forgetting empties the session: the next lookup reads the keychain again.
    ASSERT_TRUE(m_store.forget_session_credentials());
    EXPECT_EQ(saved(Provider::Openai), "o");
    EXPECT_EQ(m_keychain.data_reads(), reads + 2);
}

TEST_F(CredentialStoreTest, AGroupThatChangesWhileUnlockReadsItIsNotKept)
{
    ASSERT_TRUE(m_store.save_data_credential(Provider::Agsi, Secret("a")));
    // The hook runs right after unlocking has read the data, so the stamp taken before the read no
    // longer fits.
    m_keychain.after_next_read([&] { put_group(R"({"agsi":"b"})", 0x0001); });
    EXPECT_EQ(m_store.unlock_data_credentials().error().message,
        "Keychain access changed during authorization. Choose Unlock keys again.");
}

TEST_F(CredentialStoreTest, AnEditRacedByAnotherCopyWritesNothing)
{
    ASSERT_TRUE(m_store.save_data_credential(Provider::Agsi, Secret("a")));
    // With an empty session the next save has to read the group, and that read sets off the change
    // below.
    ASSERT_TRUE(m_store.forget_session_credentials());
    m_keychain.after_next_read([&] { put_group(R"({"agsi":"a","alsi":"other"})", 0x0003); });
    auto saved = m_store.save_data_credential(Provider::Entsoe, Secret("e"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, "The provider keys changed. Try again.");
    // The other copy's keys are intact and the new one is absent: the save gave up instead of
    // writing over them.
    EXPECT_EQ(group()->data, R"({"agsi":"a","alsi":"other"})");
}

TEST_F(CredentialStoreTest, GroupDataThatDoesNotMatchItsMaskOrIsNotKeysIsRefused)
{
    // The mask 0x0003 promises two keys while the data holds one.
    put_group(R"({"agsi":"a"})", 0x0003);
    EXPECT_EQ(m_store.save_data_credential(Provider::Entsoe, Secret("e")).error().message,
        "The provider key group changed or is invalid. Try again.");
    // Here mask and data agree, but the value breaks the key rule, so the group is refused as a
    // whole.
    put_group(R"({"agsi":"with space"})", 0x0001);
    EXPECT_EQ(
        m_store.unlock_data_credentials().error().message, "The provider key group changed or is invalid. Try again.");
    // An array is not a set of keys at all, which has a message of its own.
    put_group(R"(["agsi"])", 0x0001);
    EXPECT_EQ(m_store.unlock_data_credentials().error().message, "Cannot read the grouped provider keys.");
    // For a lookup, the same damaged group simply means that there is no key.
    EXPECT_EQ(saved(Provider::Agsi), "<none>");
}

TEST_F(CredentialStoreTest, ASingleItemIsReadOnceAdoptedAndThenShared)
{
    put_single(Provider::Fingrid, "legacy-key");
    EXPECT_EQ(row(Provider::Fingrid).storage, Storage::Legacy);
    EXPECT_TRUE(row(Provider::Fingrid).saved);

    // This lookup does more than read: it also copies the key into the group, as the next lines
    // show.
    EXPECT_EQ(saved(Provider::Fingrid), "legacy-key");
    EXPECT_EQ(group()->data, R"({"fingrid":"legacy-key"})");
    EXPECT_EQ(row(Provider::Fingrid).storage, Storage::Shared);
    // Adoption copies the key; the single item stays where it was.
    EXPECT_TRUE(m_keychain.item(service, "FINGRID_API_KEY"));
}

TEST_F(CredentialStoreTest, WithoutTheKeyGroupLockASingleKeyIsServedFromMemoryButNotAdopted)
{
    // No settings folder is set on this store, so its key-group lock cannot be taken. The key must
    // be answered all the same.
    CredentialStore store(m_keychain, m_clock);
    store.set_service(std::string(service));
    put_single(Provider::Alsi, "legacy");
    size_t reads = m_keychain.data_reads();
    EXPECT_EQ(store.saved_key(Provider::Alsi)->view(), "legacy");
    EXPECT_EQ(store.saved_key(Provider::Alsi)->view(), "legacy");
    // The second answer comes from the session's list of authorized keys, since the group was
    // never written.
    EXPECT_EQ(m_keychain.data_reads(), reads + 1);
    EXPECT_FALSE(group());

    m_clock.advance(std::chrono::hours(8));
    EXPECT_EQ(store.saved_key(Provider::Alsi)->view(), "legacy");
    // After eight hours the remembered key has expired and the single item is read once more.
    EXPECT_EQ(m_keychain.data_reads(), reads + 2);
    EXPECT_EQ(store.lock_group().error().message, "Settings directory unavailable.");
}

TEST_F(CredentialStoreTest, GatheringCopiesEverySingleItemInOneWrite)
{
    // With no single items to gather, the command succeeds and does not create an empty group.
    EXPECT_TRUE(m_store.group_data_credentials());
    EXPECT_FALSE(group());

    put_single(Provider::Agsi, "a");
    put_single(Provider::Openai, "o");
    ASSERT_TRUE(m_store.save_data_credential(Provider::Entsoe, Secret("e")));
    size_t writes = m_keychain.writes();
    ASSERT_TRUE(m_store.group_data_credentials());
    // Both single keys arrive in one write, next to the key that was already grouped.
    EXPECT_EQ(m_keychain.writes(), writes + 1);
    EXPECT_EQ(group()->data, R"({"agsi":"a","entsoe":"e","openai":"o"})");
    EXPECT_TRUE(m_keychain.item(service, "AGSI_API_KEY"));
    EXPECT_TRUE(m_store.group_data_credentials());
    // Everything is grouped by now, so gathering again finds nothing new and leaves the keyring
    // alone.
    EXPECT_EQ(m_keychain.writes(), writes + 1);
}

TEST_F(CredentialStoreTest, GatheringStopsAtASingleItemThatIsNoKey)
{
    put_single(Provider::Alsi, "ok");
    // The line break at the end breaks the key rule. The Alsi key is valid, yet it is not grouped
    // either: one bad item stops the whole gathering before anything is written.
    put_single(Provider::Zenthal, "trailing-break\n");
    EXPECT_EQ(m_store.group_data_credentials().error().message,
        "Replace the invalid ZENTHAL_API_KEY credential before grouping keys.");
    EXPECT_FALSE(group());
}

TEST_F(CredentialStoreTest, ARefusedDeletionKeepsTheGroupedKey)
{
    ASSERT_TRUE(m_store.save_data_credential(Provider::Anthropic, Secret("claude")));
    put_single(Provider::Anthropic, "old");
    // With the group in memory, the deletion is the next thing the person is asked to approve.
    ASSERT_TRUE(m_store.unlock_data_credentials());
    // Refuses the next request for approval, which is the deletion of the single item.
    m_keychain.refuse_next_approval(status::cancelled);
    auto removed = m_store.remove_data_credential(Provider::Anthropic);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().message,
        "Keychain reported the request was cancelled (OSStatus -128). Try again and approve the removal.");
    // The single item is deleted before the group is written, so a refusal there leaves the
    // grouped key in place.
    EXPECT_EQ(group()->data, R"({"anthropic":"claude"})");

    ASSERT_TRUE(m_store.remove_data_credential(Provider::Anthropic));
    // Once approved, one removal takes away both the single item and the grouped copy.
    EXPECT_FALSE(m_keychain.item(service, "ANTHROPIC_API_KEY"));
    EXPECT_EQ(group()->data, "{}");
}

TEST_F(CredentialStoreTest, StatusRowsJoinTheGroupTheSingleItemsAndTheEnvironment)
{
    // Replaces the fixture's unset variable for this test, so that one provider has a saved key
    // and an environment key together.
    ScopedVariable agsi("AGSI_API_KEY", "environment-value");
    // One character too long for a key, so the openai row below must say that the environment has
    // none.
    ScopedVariable openai("OPENAI_API_KEY", std::string(4097, 'x'));
    ASSERT_TRUE(m_store.save_data_credential(Provider::Agsi, Secret("saved-value")));
    EXPECT_EQ(saved(Provider::Agsi), "saved-value");

    auto rows = m_store.read_data_credentials();
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(ampora::json::write(rows[0].to_json()),
        R"({"provider":"agsi","saved":true,"storage":"shared","environment":true,"storeAvailable":true,"storeProblem":null})");
    // Neither grouped nor single, but the keyring did answer: the store counts as available and
    // there is no problem text.
    EXPECT_EQ(ampora::json::write(rows[6].to_json()),
        R"({"provider":"openai","saved":false,"storage":null,"environment":false,"storeAvailable":true,"storeProblem":null})");
    EXPECT_EQ(rows[8].provider, Provider::NetzClientSecret);

    // Unreachable: every row says why, in the sentence a save would fail with.
    m_keychain.set_unreachable(true);
    auto refused = m_store.save_data_credential(Provider::Agsi, Secret("other-value"));
    ASSERT_FALSE(refused);
    for (auto& row : m_store.read_data_credentials()) {
        EXPECT_FALSE(row.store_available);
        // The status rows and a failed save must give the same explanation, so the text is
        // compared with the error instead of being written out again.
        EXPECT_EQ(row.store_problem, refused.error().message);
    }
}

TEST_F(CredentialStoreTest, AgentKeysComeFromTheSavedKeyAndOnlyCodexFallsBackToTheEnvironment)
{
    ScopedVariable anthropic("ANTHROPIC_API_KEY", "from-environment");
    ScopedVariable openai("OPENAI_API_KEY", "openai-environment");
    // The variable is set, yet Claude Code gets no key, because the environment is not consulted
    // for it.
    EXPECT_FALSE(m_store.agent_key(AgentProgram::ClaudeCode));
    EXPECT_EQ(m_store.agent_key(AgentProgram::Codex)->view(), "openai-environment");

    ASSERT_TRUE(m_store.save_data_credential(Provider::Anthropic, Secret("claude-saved")));
    ASSERT_TRUE(m_store.save_data_credential(Provider::Openai, Secret("openai-saved")));
    EXPECT_EQ(m_store.agent_key(AgentProgram::ClaudeCode)->view(), "claude-saved");
    // Codex also prefers the saved key: the environment value that it got above is no longer used.
    EXPECT_EQ(m_store.agent_key(AgentProgram::Codex)->view(), "openai-saved");
}

TEST_F(CredentialStoreTest, TheKeyGroupLockTakesAnExistingFolderAndNeedsTheSettingsParent)
{
    // With the folder already there its creation fails, which the lock must accept.
    fs::create_directories(m_folder / "settings" / ".provider-keys-lock");
    EXPECT_TRUE(m_store.lock_group());

    CredentialStore orphan(m_keychain, m_clock);
    // Only the settings folder itself would be created. Its parent "missing" does not exist, so
    // there is no place for the lock.
    orphan.set_config_dir(m_folder / "missing" / "settings");
    EXPECT_EQ(orphan.lock_group().error().message, "Settings directory unavailable.");
}

TEST_F(CredentialStoreTest, TwoCopiesSavingAtOnceBothLand)
{
    // Two stores stand for two running copies of the program: one keyring, one settings folder.
    CredentialStore other(m_keychain, m_clock);
    other.set_service(std::string(service));
    other.set_config_dir(m_folder / "settings");
    auto save = [](CredentialStore& store, Provider provider, std::string_view key) {
        auto saved = store.save_data_credential(provider, Secret(key));
        EXPECT_TRUE(saved) << saved.error().message;
    };
    // Each save opens the lock folder for itself, and a flock belongs to the opened descriptor, so
    // the two stores exclude each other even within one process.
    std::thread first([&] { save(m_store, Provider::Agsi, "a"); });
    std::thread second([&] { save(other, Provider::Alsi, "b"); });
    first.join();
    second.join();
    // The result is the same whichever thread goes first: the later save reads the group with the
    // earlier key in it and adds its own.
    EXPECT_EQ(group()->data, R"({"agsi":"a","alsi":"b"})");
}

namespace {

// A keyring whose data reads fail unexpectedly, for the failed-session path.
class BrokenKeychain final : public ampora::keychain::Keychain {
public:
    // Writes reach the real store in memory, so a save can succeed and leave a group whose data
    // then cannot be read.
    ampora::keychain::Status am_write_group(
        std::string_view s, std::string_view a, uint16_t m, std::string_view d) override
    {
        return m_inner.am_write_group(s, a, m, d);
    }
    ampora::keychain::Status am_delete_credential(std::string_view s, std::string_view a) override
    {
        return m_inner.am_delete_credential(s, a);
    }
    // Throws instead of returning a status, because only an exception marks the session as failed.
    ampora::keychain::ReadResult read_item_data(std::string_view, std::string_view) override
    {
        throw std::runtime_error("keyring connection broke");
    }
    ampora::keychain::Status am_observe_keychain() override { return m_inner.am_observe_keychain(); }

protected:
    DefaultState default_state() override { return DefaultState::Unlocked; }
    // Finding an item still works, so the store learns that there is a group and goes on to the
    // read that throws.
    Found find_item(std::string_view s, std::string_view a, Detail) override
    {
        auto item = m_inner.item(s, a);
        if (!item)
            return { .answer = Found::Answer::Missing };
        return {
            .answer = Found::Answer::Present, .reference = item->reference, .modified = 1.0, .generic = item->generic
        };
    }

private:
    MemoryKeychain m_inner;
};

}

TEST_F(CredentialStoreTest, AnUnexpectedFailureUnderTheSessionMutexEndsTheSession)
{
    BrokenKeychain broken;
    CredentialStore store(broken, m_clock);
    store.set_service(std::string(service));
    store.set_config_dir(m_folder / "broken");
    // Succeeds because no group exists yet, so the edit has no data to read.
    ASSERT_TRUE(store.save_data_credential(Provider::Agsi, Secret("a")));
    // The lookup runs into the exception. The caller sees only a missing key, but the session is
    // marked as failed from here on.
    EXPECT_FALSE(store.saved_key(Provider::Agsi));
    EXPECT_EQ(store.save_data_credential(Provider::Alsi, Secret("b")).error().message, unlock_text);
    // Even forgetting is refused, so a failed session cannot be reset through the commands.
    EXPECT_EQ(store.forget_session_credentials().error().message, unlock_text);
    EXPECT_EQ(store.unlock_data_credentials().error().message, unlock_text);
    // The status rows do not pass through the session, so all nine are still answered.
    EXPECT_EQ(store.read_data_credentials().size(), 9u);
}
