/*
 * Exercises the keyring against a live Secret Service on the session bus, with secret-tool and
 * direct bus calls acting as other programs. All tests go through the one process-wide instance,
 * so random service names and a shared test lock keep them apart: fixture tests hold the lock
 * together, while the test that locks the default collection holds it alone. Observing starts
 * before a test stores anything, because later checks compare stamps that change signals must
 * move. Without a suitable keyring the tests skip themselves.
 */
#include "platform/keychain/secret_service.h"

#include "platform/keychain/group_write_seam.h"
#include "platform/uuid/uuid.h"
#include "tests/support/keyring_test_session.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace ampora::keychain;
namespace session = ampora::keychain::testing;

namespace {

// The name contains spaces, so the shell commands below must keep the account in single quotes.
constexpr std::string_view group_account = "Ampora grouped provider keys v1";

// Every test works under a service name of its own, so tests can share the keyring.
class SecretServiceTest : public ::testing::Test {
protected:
    // The skip check comes before the lock is taken, so an empty m_lock later tells TearDown that
    // the test never started.
    void SetUp() override
    {
        if (auto reason = session::skip_without_secret_service()) {
            GTEST_SKIP() << *reason;
        }
        m_lock.emplace(session::KeyringTestLock::Mode::Shared);
        // Runs again for each test on the same instance, so observing an already observed keyring
        // must also answer success.
        ASSERT_EQ(keychain().am_observe_keychain(), status::success);
    }

    void TearDown() override
    {
        // TearDown runs even after a skip in SetUp, and then there is no service to call. The
        // delete results are ignored because a test may have stored neither item or already
        // removed its own.
        if (m_lock) {
            keychain().am_delete_credential(m_service, group_account);
            keychain().am_delete_credential(m_service, "AGSI_API_KEY");
        }
    }

    static Keychain& keychain() { return system_keychain(); }

    // Stores an item the way someone outside the program would, the value on standard input.
    void store_outside(std::string_view account, std::string_view value, std::string_view more_attributes = {})
    {
        // The account must not contain a single quote. The extra attributes stay unquoted so that
        // the shell splits them: "mask 0001 note kept" becomes the pairs mask=0001 and note=kept.
        std::string command = "secret-tool store --label=test service " + m_service + " account '"
            + std::string(account) + "' " + std::string(more_attributes);
        FILE* pipe = ::popen(command.c_str(), "w");
        ASSERT_TRUE(pipe);
        std::fwrite(value.data(), 1, value.size(), pipe);
        // Closing the pipe ends the tool's input and waits for its exit, so the item is stored
        // before the test goes on. A failed assertion leaves only this helper, not the calling
        // test.
        ASSERT_EQ(::pclose(pipe), 0);
    }

    // How many items the keyring holds under this service and account.
    size_t items_stored(std::string_view account)
    {
        // Asks the collection directly instead of the class under test, which answers for one item
        // and would not show a leftover second one.
        GVariantBuilder attributes;
        g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
        g_variant_builder_add(&attributes, "{ss}", "service", m_service.c_str());
        g_variant_builder_add(&attributes, "{ss}", "account", std::string(account).c_str());
        GVariant* reply
            = session::call_session_bus("org.freedesktop.secrets", session::default_collection_path().c_str(),
                "org.freedesktop.Secret.Collection", "SearchItems", g_variant_new("(a{ss})", &attributes), "(ao)");
        // A failed call also counts as 0, so a check for exactly one item fails rather than
        // passes.
        if (!reply)
            return 0;
        GVariant* paths = g_variant_get_child_value(reply, 0);
        size_t count = g_variant_n_children(paths);
        // The child is a reference of its own, so both it and the reply are released, after the
        // count has been read.
        g_variant_unref(paths);
        g_variant_unref(reply);
        return count;
    }

    std::string m_service = "com.tarnell.ampora.test-" + ampora::Uuid::v4().to_string() + ".api-keys";
    // Released when the fixture is destroyed, which is after TearDown, so the cleanup deletes
    // still run under the lock.
    std::optional<session::KeyringTestLock> m_lock;
};

}

TEST_F(SecretServiceTest, CreatesUpdatesReadsAndDeletesTheGroupedItem)
{
    // Answer 0 means no such item; 2 below means a group was found, with its mask and stamp filled
    // in.
    EXPECT_EQ(keychain().am_inspect_group(m_service, group_account).answer, 0);

    ASSERT_EQ(keychain().am_write_group(m_service, group_account, 0x0001, R"({"agsi":"key-1"})"), status::success);
    auto created = keychain().am_inspect_group(m_service, group_account);
    EXPECT_EQ(created.answer, 2);
    EXPECT_EQ(created.mask, 0x0001);
    EXPECT_EQ(keychain().read_item_data(m_service, group_account)->view(), R"({"agsi":"key-1"})");
    // The same question twice gives the same stamp.
    EXPECT_EQ(keychain().am_inspect_group(m_service, group_account).stamp, created.stamp);

    // Adds 0x0040 to the stored 0x0001, giving 0x0041; the mask and the data must both be replaced
    // and the stamp must move.
    ASSERT_EQ(keychain().am_write_group(m_service, group_account, 0x0041, R"({"agsi":"key-1","openai":"key-2"})"),
        status::success);
    auto updated = keychain().am_inspect_group(m_service, group_account);
    EXPECT_EQ(updated.mask, 0x0041);
    EXPECT_NE(updated.stamp, created.stamp);
    EXPECT_EQ(keychain().read_item_data(m_service, group_account)->view(), R"({"agsi":"key-1","openai":"key-2"})");

    ASSERT_EQ(keychain().am_delete_credential(m_service, group_account), status::success);
    EXPECT_EQ(keychain().am_inspect_group(m_service, group_account).answer, 0);
    // Deleting twice is reported as not found, not as success.
    EXPECT_EQ(keychain().am_delete_credential(m_service, group_account), status::item_not_found);
    EXPECT_EQ(keychain().read_item_data(m_service, group_account).error().status, status::item_not_found);
}

TEST_F(SecretServiceTest, AWriteCutShortAtAnyStepLeavesTheOldOrTheNewItemWhole)
{
    struct Case {
        GroupWriteStep crash;
        uint16_t mask;
        std::string_view data;
    };
    constexpr std::string_view old_data = R"({"agsi":"old"})";
    constexpr std::string_view new_data = R"({"agsi":"old","openai":"new"})";
    // Stopped at Create, the new item does not exist yet, so the old mask 0x0001 and data remain.
    // Stopped at RemoveSuperseded, the new item is already stored, so readers must answer with
    // 0x0041 and the new data even if the old item is still there.
    const Case cases[] = {
        { GroupWriteStep::Create, 0x0001, old_data },
        { GroupWriteStep::RemoveSuperseded, 0x0041, new_data },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.crash));
        // Clears what the previous case left; in the first round there is nothing to delete, so
        // the result is ignored.
        keychain().am_delete_credential(m_service, group_account);
        ASSERT_EQ(keychain().am_write_group(m_service, group_account, 0x0001, old_data), status::success);
        {
            // The block confines the simulated crash to this one write. Its status is dropped
            // because only what remains in the keyring matters.
            ScopedGroupWriteCrash crash([&](GroupWriteStep step) { return step == c.crash; });
            (void)keychain().am_write_group(m_service, group_account, 0x0041, new_data);
        }
        auto left = keychain().am_inspect_group(m_service, group_account);
        ASSERT_EQ(left.answer, 2);
        EXPECT_EQ(left.mask, c.mask);
        auto data = keychain().read_item_data(m_service, group_account);
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(data->view(), c.data);

        // The next write goes through and leaves one item.
        ASSERT_EQ(keychain().am_write_group(m_service, group_account, 0x0040, R"({"openai":"next"})"), status::success);
        EXPECT_EQ(keychain().am_inspect_group(m_service, group_account).mask, 0x0040);
        EXPECT_EQ(keychain().read_item_data(m_service, group_account)->view(), R"({"openai":"next"})");
        // The two reads above would also pass with an older item left beside the new one; only the
        // count shows that it was removed.
        EXPECT_EQ(items_stored(group_account), 1u);
    }
}

TEST_F(SecretServiceTest, AnItemWrittenWithoutGenerationsIsReplacedWithItsOtherAttributesKept)
{
    // The mask attribute is text: "0001" must be read back as 0x0001.
    store_outside(group_account, R"({"agsi":"k"})", "mask 0001 note kept");
    ASSERT_EQ(keychain().am_inspect_group(m_service, group_account).mask, 0x0001);

    ASSERT_EQ(
        keychain().am_write_group(m_service, group_account, 0x0003, R"({"agsi":"k","entsoe":"e"})"), status::success);
    EXPECT_EQ(keychain().am_inspect_group(m_service, group_account).mask, 0x0003);
    EXPECT_EQ(keychain().read_item_data(m_service, group_account)->view(), R"({"agsi":"k","entsoe":"e"})");
    EXPECT_EQ(items_stored(group_account), 1u);
    // The search matches only if the note attribute survived the replacement, and grep counts the
    // label given by store_outside, so "1" proves that both were kept.
    std::string command = "secret-tool search service " + m_service + " account '" + std::string(group_account)
        + "' note kept 2>&1 | grep -c '^label = test$'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char line[16] = {};
    // grep -c prints a line even for no match, so a lost attribute shows up as "0" in the
    // comparison below.
    ASSERT_TRUE(std::fgets(line, sizeof line, pipe));
    ::pclose(pipe);
    EXPECT_EQ(std::string(line), "1\n");
}

TEST_F(SecretServiceTest, AChangeMadeOutsideTheProgramChangesTheStamp)
{
    store_outside("AGSI_API_KEY", "first");
    auto before = keychain().am_credential_presence(m_service, "AGSI_API_KEY", StampWanted::Yes);
    ASSERT_EQ(before.answer, 2);
    // The same item answers 1 when no stamp is asked for and 2 when one is.
    EXPECT_EQ(keychain().am_credential_presence(m_service, "AGSI_API_KEY", StampWanted::No).answer, 1);

    // Replaced within the same second: only the change signal can tell.
    store_outside("AGSI_API_KEY", "second");
    // Asked right after the tool exits, without a wait, so the new stamp must already reflect the
    // change.
    auto after = keychain().am_credential_presence(m_service, "AGSI_API_KEY", StampWanted::Yes);
    ASSERT_EQ(after.answer, 2);
    EXPECT_NE(after.stamp, before.stamp);
    EXPECT_EQ(keychain().read_item_data(m_service, "AGSI_API_KEY")->view(), "second");
}

TEST_F(SecretServiceTest, AnItemWithoutAMaskAttributeIsNoGroup)
{
    store_outside(group_account, "{}");
    // The item exists but cannot be read as a group, which gives -1 rather than the 0 of a missing
    // item; the plain presence check still finds it.
    EXPECT_EQ(keychain().am_inspect_group(m_service, group_account).answer, -1);
    EXPECT_EQ(keychain().am_credential_presence(m_service, group_account, StampWanted::No).answer, 1);
}

TEST(SecretServiceLocked, ALockedKeyringAnswersWithoutPromptsAndEveryStampChanges)
{
    if (auto reason = session::skip_without_throwaway_keyring()) {
        GTEST_SKIP() << *reason;
    }
    // Locking the default collection would make calls fail in tests running beside this one, so
    // they are kept out.
    session::KeyringTestLock lock(session::KeyringTestLock::Mode::Exclusive);
    Keychain& keychain = system_keychain();
    ASSERT_EQ(keychain.am_observe_keychain(), status::success);
    std::string service = "com.tarnell.ampora.test-" + ampora::Uuid::v4().to_string() + ".api-keys";
    ASSERT_EQ(keychain.am_write_group(service, group_account, 1, R"({"agsi":"k"})"), status::success);
    auto before = keychain.am_inspect_group(service, group_account);
    ASSERT_EQ(before.answer, 2);

    ASSERT_TRUE(session::lock_default_collection());
    // While locked the answer is -1, not 0: a caller must not take a locked keyring for an empty
    // one. These checks do not abort the test, so a failing one still reaches the unlock.
    EXPECT_EQ(keychain.am_inspect_group(service, group_account).answer, -1);
    EXPECT_EQ(keychain.am_credential_presence(service, group_account, StampWanted::No).answer, -1);
    EXPECT_EQ(keychain.am_write_group(service, group_account, 3, "{}"), status::interaction_not_allowed);
    EXPECT_EQ(keychain.am_delete_credential(service, group_account), status::interaction_not_allowed);
    EXPECT_EQ(keychain.read_item_data(service, group_account).error().status, status::interaction_not_allowed);

    ASSERT_TRUE(session::unlock_default_collection());
    auto after = keychain.am_inspect_group(service, group_account);
    EXPECT_EQ(after.answer, 2);
    // Mask 1 rather than 3 shows that the write refused while locked changed nothing.
    EXPECT_EQ(after.mask, 1);
    // The item itself is unchanged; locking and unlocking alone must make the earlier stamp
    // outdated.
    EXPECT_NE(after.stamp, before.stamp);
    EXPECT_EQ(keychain.read_item_data(service, group_account)->view(), R"({"agsi":"k"})");
    // Also the cleanup, since this test has no fixture to do it.
    EXPECT_EQ(keychain.am_delete_credential(service, group_account), status::success);
}
