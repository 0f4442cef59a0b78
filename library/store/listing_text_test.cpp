// Tests of the pieces a kept listing text holds for its projects: left in the text once spliced,
// and taken back from it whole, in the order the text merged them.
#include "library/store/listing_text.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

SnapshotItem item(const std::string& id, const std::string& project)
{
    SnapshotItem item;
    item.id = id;
    item.kind = "source";
    item.project = project;
    item.title = id;
    item.format = "md";
    item.status = "ready";
    return item;
}

// One project's snapshot whose item ids are `ids`, the first of them openable.
Snapshot project_snapshot(const std::string& project, const std::vector<std::string>& ids)
{
    Snapshot snapshot;
    snapshot.projects.push_back({ "blue", project, project });
    for (const auto& id : ids) {
        snapshot.items.push_back(item(id, project));
        snapshot.paths[id] = "Sources/" + id + ".md";
        snapshot.revisions[id] = "rev-" + id;
    }
    snapshot.openable.push_back(ids.front());
    return snapshot;
}

std::vector<std::string> members_of(const KeyedMembers& members)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < members.size(); ++i)
        out.push_back(std::string(members.key(i)) + "=" + std::string(members.member(i)));
    return out;
}

struct Pieces {
    std::string items;
    std::string openable;
    std::vector<std::string> paths;
    std::vector<std::string> revisions;
    bool operator==(const Pieces&) const = default;
};

Pieces pieces_of(const ProjectText& text)
{
    return { text.items, text.openable, members_of(text.paths), members_of(text.revisions) };
}

// Left once the text is whole, or let go by the splice as each is copied: the same text, the same
// pieces left and taken back.
TEST(ListingText, PiecesLeftInTheTextComeBackWholeInAnyPlace)
{
    for (const bool let_go_as_copied : { false, true }) {
        SCOPED_TRACE(let_go_as_copied ? "let go as copied" : "left after the splice");
        // Ids of the two projects fall between one another's, so the text merges their paths.
        std::vector<ProjectText> texts;
        texts.push_back(write_project_text(project_snapshot("disk-project-a", { "item-1", "item-4", "item-5" })));
        texts.push_back(write_project_text(project_snapshot("disk-project-b", { "item-2", "item-3", "item-6" })));
        std::vector<Pieces> written { pieces_of(texts[0]), pieces_of(texts[1]) };
        std::vector<const ProjectText*> spliced { &texts[0], &texts[1] };
        std::vector<ProjectText*> kept { &texts[0], &texts[1] };
        std::string listing;
        MergedOrder order;
        ASSERT_TRUE(splice_listing(
            listing, "/library", spliced, nullptr, order, std::nullopt, let_go_as_copied ? &kept : nullptr));
        EXPECT_EQ(texts[0].items.empty(), let_go_as_copied);
        EXPECT_NE(listing.find(written[0].items), std::string::npos);

        leave_pieces_in(listing, order, kept);
        for (const auto& text : texts) {
            EXPECT_TRUE(text.items.empty());
            EXPECT_TRUE(text.openable.empty());
            EXPECT_TRUE(text.paths.left());
            EXPECT_EQ(text.paths.size(), 3u);
        }

        // The projects changed places since, as when one is added before them.
        std::vector<ProjectText*> moved { &texts[1], &texts[0] };
        take_pieces_from(listing, order, moved);
        EXPECT_EQ(pieces_of(texts[0]), written[0]);
        EXPECT_EQ(pieces_of(texts[1]), written[1]);

        // Spliced again from the pieces taken back, the text is the same.
        std::string again;
        MergedOrder next;
        ASSERT_TRUE(splice_listing(again, "/library", spliced, nullptr, next, std::nullopt));
        EXPECT_EQ(again, listing);
    }
}

// A key written with escapes first, or after plain ones.
TEST(ListingText, MembersWhoseKeysCannotBeReadBackStayInTheirPieces)
{
    const std::vector<std::vector<std::string>> cases { { "item-\"quoted\"", "item-9" }, { "item-1", "item-\\back" } };
    for (const auto& ids : cases) {
        SCOPED_TRACE(ids.front());
        std::vector<ProjectText> texts;
        texts.push_back(write_project_text(project_snapshot("disk-project-a", ids)));
        EXPECT_EQ(texts[0].paths.key(0), ids[0]);
        EXPECT_EQ(texts[0].paths.key(1), ids[1]);
        const Pieces written = pieces_of(texts[0]);
        std::string listing;
        MergedOrder order;
        ASSERT_TRUE(splice_listing(listing, "/library", { &texts[0] }, nullptr, order, std::nullopt));

        leave_pieces_in(listing, order, { &texts[0] });
        EXPECT_TRUE(texts[0].items.empty());
        EXPECT_FALSE(texts[0].paths.left());
        EXPECT_EQ(members_of(texts[0].paths), written.paths);
        take_pieces_from(listing, order, { &texts[0] });
        EXPECT_EQ(pieces_of(texts[0]), written);
    }
}

// Members kept in a cache file come back as they were, with plain keys (read from the members) or
// keys kept apart; ends that do not fit what they index are turned away.
TEST(KeyedMembersKept, SavedMembersLoadBackOrAreTurnedAway)
{
    KeyedMembers plain;
    plain.add_text("a/1.md", "x");
    plain.add_text("b/2.md", "yy");
    KeyedMembers apart = plain;
    apart.add_text("c\"3", "z");
    ASSERT_TRUE(plain.plain_keys());
    ASSERT_FALSE(apart.plain_keys());
    for (const KeyedMembers* members : { &plain, &apart }) {
        std::string bytes;
        members->save(bytes);
        byte_record::Reader in(bytes);
        KeyedMembers loaded;
        ASSERT_TRUE(loaded.load(in));
        EXPECT_EQ(members_of(loaded), members_of(*members));
        EXPECT_EQ(loaded.plain_keys(), members->plain_keys());
    }
    // A plain key's size past its member's quotes.
    std::string bytes;
    plain.save(bytes);
    const size_t first_key_size_at = 3 * sizeof(uint64_t) + std::string_view(R"("a/1.md":"x","b/2.md":"yy")").size();
    bytes[first_key_size_at] = 20;
    byte_record::Reader in(bytes);
    KeyedMembers loaded;
    EXPECT_FALSE(loaded.load(in));
}
}
}
