#include "tests/support/memory_keychain.h"

#include <gtest/gtest.h>

using namespace ampora::keychain;

namespace {

constexpr std::string_view service = "com.example.api-keys";
constexpr std::string_view group = "group";

}

TEST(MemoryKeychain, GroupStatusCarriesMaskAndStampOnceObserved)
{
    MemoryKeychain keychain;
    EXPECT_EQ(keychain.am_inspect_group(service, group).answer, 0);
    ASSERT_EQ(keychain.am_write_group(service, group, 0x0103, "{}"), status::success);
    auto unobserved = keychain.am_inspect_group(service, group);
    EXPECT_EQ(unobserved.answer, 1);
    EXPECT_EQ(unobserved.mask, 0x0103);
    EXPECT_FALSE(unobserved.stamp);

    ASSERT_EQ(keychain.am_observe_keychain(), status::success);
    auto observed = keychain.am_inspect_group(service, group);
    EXPECT_EQ(observed.answer, 2);
    EXPECT_TRUE(observed.stamp);
    EXPECT_EQ(keychain.am_credential_presence(service, group, StampWanted::No).answer, 1);
    EXPECT_EQ(keychain.am_credential_presence(service, "other", StampWanted::Yes).answer, 0);
}

TEST(MemoryKeychain, AMaskAttributeOfAnyOtherLengthFailsTheGroupQuery)
{
    MemoryKeychain keychain;
    keychain.put(service, group, "{}", std::string("\x00\x01\x02", 3));
    EXPECT_EQ(keychain.am_inspect_group(service, group).answer, -1);
    keychain.put(service, group, "{}", std::nullopt);
    EXPECT_EQ(keychain.am_inspect_group(service, group).answer, -1);
}

TEST(MemoryKeychain, LockedKeychainAnswersFailureAndRefusesChanges)
{
    MemoryKeychain keychain;
    keychain.am_observe_keychain();
    keychain.am_write_group(service, group, 1, "{}");
    auto before = keychain.am_inspect_group(service, group).stamp;

    keychain.lock();
    EXPECT_EQ(keychain.am_inspect_group(service, group).answer, -1);
    EXPECT_EQ(keychain.am_credential_presence(service, group, StampWanted::No).answer, -1);
    EXPECT_EQ(keychain.am_write_group(service, group, 3, "{}"), status::interaction_not_allowed);
    EXPECT_EQ(keychain.am_delete_credential(service, group), status::interaction_not_allowed);
    EXPECT_EQ(keychain.read_item_data(service, group).error().status, status::interaction_not_allowed);

    keychain.unlock();
    auto after = keychain.am_inspect_group(service, group);
    EXPECT_EQ(after.mask, 1);
    EXPECT_NE(after.stamp, before);
}

TEST(MemoryKeychain, DeletingAMissingItemAnswersNotFound)
{
    MemoryKeychain keychain;
    EXPECT_EQ(keychain.am_delete_credential(service, "AGSI_API_KEY"), status::item_not_found);
}
