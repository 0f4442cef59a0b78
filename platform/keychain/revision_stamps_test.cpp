/*
 * Checks how StampBook derives a stamp from an item reference, a modification date and a change
 * counter, and how keychain events alter later stamps. Each test builds its own book, so counting
 * starts afresh. The stamp tests call count_change first, since no stamp is given before it.
 */
#include "platform/keychain/revision_stamps.h"

#include <gtest/gtest.h>

using namespace ampora::keychain;

TEST(RevisionStamps, NoStampBeforeTheObserverCountedOrWithoutReferenceOrDate)
{
    StampBook book;
    // Reference and date are valid here, so only the missing count can refuse the stamp.
    EXPECT_FALSE(book.stamp("item-1", 10.0, book.change_counter()));
    book.count_change();
    EXPECT_FALSE(book.stamp("", 10.0, book.change_counter()));
    EXPECT_FALSE(book.stamp("item-1", std::nullopt, book.change_counter()));
    EXPECT_TRUE(book.stamp("item-1", 10.0, book.change_counter()));
}

TEST(RevisionStamps, StableUntilTheItemOrTheKeychainChanges)
{
    StampBook book;
    book.count_change();
    auto first = book.stamp("item-1", 10.0, book.change_counter());
    EXPECT_EQ(book.stamp("item-1", 10.0, book.change_counter()), first);
    EXPECT_NE(book.stamp("item-1", 11.0, book.change_counter()), first);
    EXPECT_NE(book.stamp("item-2", 10.0, book.change_counter()), first);

    // An update of the item changes its stamp even with the same modification date.
    book.changed_keychain(KeychainEvent::ItemUpdated, "item-1");
    auto updated = book.stamp("item-1", 10.0, book.change_counter());
    EXPECT_NE(updated, first);

    // A lock event changes every stamp, another item's included.
    auto other = book.stamp("item-2", 10.0, book.change_counter());
    // Both stamps compared below were taken after the item-1 update, so only this event can change
    // them.
    book.changed_keychain(KeychainEvent::Locked, std::nullopt);
    EXPECT_NE(book.stamp("item-1", 10.0, book.change_counter()), updated);
    EXPECT_NE(book.stamp("item-2", 10.0, book.change_counter()), other);

    // An item event that names no item counts as a change of everything.
    uint64_t counter = book.change_counter();
    book.changed_keychain(KeychainEvent::ItemDeleted, std::nullopt);
    EXPECT_EQ(book.change_counter(), counter + 1);
}

TEST(RevisionStamps, TheTableIsEmptiedBeforeItsThirtyThirdEntryAndNumbersAreNeverReused)
{
    StampBook book;
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(book.item_revision("item-" + std::to_string(i)), uint64_t(i + 1));
    EXPECT_EQ(book.revision_entries(), 32u);
    // The 33rd distinct reference empties the full table and is stored alone, yet numbering
    // continues from 32 to 33.
    EXPECT_EQ(book.item_revision("item-32"), 33u);
    EXPECT_EQ(book.revision_entries(), 1u);
    // item-0 held 1 before the table was emptied; getting 34 keeps its earlier stamps from
    // matching again.
    EXPECT_EQ(book.item_revision("item-0"), 34u);
}
