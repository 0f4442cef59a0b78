// Tests of the safe folder handle on real files.
#include "library/files/dir.h"

#include "library/files/atomic_write.h"
#include "library/files/io_seam.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon_lib::library::files {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Expected texts come from the errno through ampora::os_error, so no assertion hard-codes the
// system's wording of an error.
std::string os_text(int error) { return ampora::os_error(error).message; }

// Because lstat does not follow links, a link would report its own mode. The mask keeps the
// permission, setuid, setgid and sticky bits and drops the file type, so 0100600 comes back as
// 0600.
uint32_t mode_of(const fs::path& path)
{
    struct stat status { };
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

// Reads the folder past the handle under test. The iterator gives names in no fixed order, so they
// are sorted before being compared, and hidden names are kept, so a leftover ".write-" or
// ".delete-" file makes an exact comparison fail.
std::vector<std::string> listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// `count` letters a, then `tail`.
std::string padded(size_t count, std::string_view tail)
{
    std::string name(count, 'a');
    name.append(tail);
    return name;
}

// GoogleTest builds a fresh fixture for each test, so no test sees another's files. Tests act
// through the handle from open_root and check the outcome through plain paths from at(), so a
// mistake in Dir cannot hide itself.
class DirTest : public ::testing::Test {
protected:
    Dir open_root()
    {
        auto root = Dir::root(m_temp.path(), Create::No);
        EXPECT_TRUE(root.has_value() && root->has_value());
        // Two layers are unwrapped: the Result, which carries an error, and the optional, which is
        // empty for a missing folder. The move is needed because Dir declares only move operations
        // and so cannot be copied.
        return std::move(**root);
    }
    fs::path at(const fs::path& relative) const { return m_temp.path() / relative; }

    TempFolder m_temp;
};

TEST(SafeName, FollowsTheNameRule)
{
    struct Case {
        std::string name;
        bool accepted;
    };
    // The length limit counts bytes, not characters: 127 letters plus a two-byte é make 129 bytes
    // and pass, while 254 plus é make 256 and fail, though that is only 255 characters. Blank
    // names include one made of the ideographic space U+3000, and control characters include
    // U+0085, which takes two bytes in UTF-8.
    const Case cases[] = {
        { "report.pdf", true },
        { ".hidden", true },
        { "  spaced  ", true },
        { "caf\xC3\xA9", true },
        { std::string(255, 'a'), true },
        { std::string(256, 'a'), false },
        { padded(127, "\xC3\xA9"), true },
        { padded(254, "\xC3\xA9"), false },
        { "", false },
        { "   ", false },
        { "\xE3\x80\x80", false },
        { ".", false },
        { "..", false },
        { "a/b", false },
        { "a:b", false },
        { "a\\b", false },
        { "tab\there", false },
        { "next\xC2\x85line", false },
        { "del\x7F", false },
        { "bad\xFF", false },
    };
    for (const Case& c : cases) {
        auto result = safe_name(c.name);
        EXPECT_EQ(result.has_value(), c.accepted) << c.name;
        if (!result) {
            EXPECT_EQ(result.error().message, "Invalid file or folder name");
        }
    }
}

TEST_F(DirTest, RootRefusesRelativeAndParentComponents)
{
    EXPECT_EQ(Dir::root("relative/path", Create::No).error().message, "Library root must be absolute");
    EXPECT_EQ(Dir::root("", Create::No).error().message, "Library root must be absolute");
    // Neither "a" nor "b" exists, and a missing component normally gives an empty success. The
    // error shows that ".." is refused whatever is on the disk, even when creation is allowed.
    EXPECT_EQ(Dir::root(at("a/../b"), Create::Yes).error().message, "Invalid library root");
}

TEST_F(DirTest, RootCreatesOnlyTheLastComponent)
{
    // Here "x" is missing and is not the last component, so the answer is a success that holds no
    // folder, and nothing may be created on the way.
    auto deep = Dir::root(at("x/y"), Create::Yes);
    ASSERT_TRUE(deep.has_value());
    EXPECT_FALSE(deep->has_value());
    EXPECT_FALSE(fs::exists(at("x")));

    fs::create_directory(at("x"));
    // The "." and the trailing slash do not count as components, so "y" is still the last one and
    // may be created.
    auto made = Dir::root(at("x/./y/"), Create::Yes);
    ASSERT_TRUE(made.has_value() && made->has_value());
    EXPECT_EQ(mode_of(at("x/y")), 0700u);

    auto missing = Dir::root(at("x/z"), Create::No);
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->has_value());
}

TEST_F(DirTest, NoStepFollowsASymbolicLink)
{
    fs::create_directories(at("real/inner"));
    write_file(at("real/file.txt"), "x");
    fs::create_directory_symlink(at("real"), at("linked"));
    fs::create_symlink(at("real/file.txt"), at("real/file-link"));
    fs::create_symlink(at("nowhere"), at("dangling"));
    Dir root = open_root();

    // A link is refused both in the middle of a path and at its end. The outcome is an error, not
    // the empty success of a missing folder, so a caller cannot take a link for an absent folder
    // and go on to create one.
    EXPECT_FALSE(Dir::root(at("linked/inner"), Create::No).has_value());
    EXPECT_FALSE(Dir::root(at("linked"), Create::No).has_value());
    EXPECT_FALSE(root.sub_if_present("linked").has_value());
    EXPECT_FALSE(root.ensure("linked").has_value());
    Dir real = *root.sub("real");
    // ELOOP is what an open that refuses links reports when the last component is one, so the
    // target's content is never reached.
    EXPECT_EQ(real.file("file-link").error().message, os_text(ELOOP));
    EXPECT_EQ(real.bytes("file-link", 10).error().message, os_text(ELOOP));
    // A dangling link still occupies its name, so it has to count as existing; a check that
    // followed the link would call the name free.
    EXPECT_EQ(*root.exists("dangling"), true);
    EXPECT_EQ(*root.exists("absent"), false);

    fs::create_directories(at("project/Sources"));
    fs::create_directory_symlink(at("real"), at("project/Sources/linked"));
    Dir project = *root.sub("project");
    EXPECT_FALSE(project.parent_if_present("Sources/linked/file.txt").has_value());
    // Writing through a link name replaces the link itself, never its target.
    ASSERT_TRUE(real.atomic("file-link", "new").has_value());
    EXPECT_EQ(read_file(at("real/file.txt")), "x");
    EXPECT_FALSE(fs::is_symlink(at("real/file-link")));
}

TEST_F(DirTest, FileRefusesWhatIsNotARegularFile)
{
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // A change that made the open wait would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    fs::create_directory(at("folder"));
    Dir root = open_root();
    EXPECT_EQ(root.file("pipe").error().message, "Expected a regular file");
    EXPECT_EQ(root.file("folder").error().message, "Expected a regular file");
    EXPECT_EQ(root.file("absent").error().message, os_text(ENOENT));
    // The name rule answers before any lookup; otherwise this would be a system error about the
    // path.
    EXPECT_EQ(root.file("../escape").error().message, "Invalid file or folder name");
}

TEST_F(DirTest, ListedFileReadsWithTheListedStatusAndFailsOnceNoLongerAFile)
{
    write_file(at("data.txt"), "12345");
    Dir root = open_root();
    Status listed = *root.entry_status("data.txt");
    auto opened = root.listed_file("data.txt", listed);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->status().inode, listed.inode);
    EXPECT_EQ(*opened->whole("data.txt", 5), "12345");

    // Grown or shrunk after it was listed: the content as it is now, or the growth refused.
    write_file(at("data.txt"), "12345678");
    // The listed size of 5 passes the limit of 5, so only the read itself can notice that 8 bytes
    // are there now. With a limit of 100, the next line gets all 8, which shows that the listed
    // size does not cap the read.
    EXPECT_EQ(root.listed_file("data.txt", listed)->whole("data.txt", 5).error().message, "File grew while reading");
    EXPECT_EQ(*root.listed_file("data.txt", listed)->whole("data.txt", 100), "12345678");
    write_file(at("data.txt"), "12");
    EXPECT_EQ(*root.listed_file("data.txt", listed)->whole("data.txt", 5), "12");

    // Replaced by a folder or a link after it was listed.
    fs::remove(at("data.txt"));
    fs::create_directory(at("data.txt"));
    // The system lets a folder be opened read-only and fails only when it is read, so listed_file
    // succeeds here and the error comes from read. A link, below, fails at the open already.
    EXPECT_EQ(root.listed_file("data.txt", listed)->read(10).error().message, os_text(EISDIR));
    fs::remove(at("data.txt"));
    fs::create_symlink(at("elsewhere"), at("data.txt"));
    EXPECT_EQ(root.listed_file("data.txt", listed).error().message, os_text(ELOOP));
    EXPECT_EQ(root.listed_file("../escape", listed).error().message, "Invalid file or folder name");
}

TEST_F(DirTest, BytesReadsUpToTheLimitAndNoMore)
{
    write_file(at("data.bin"), "12345");
    Dir root = open_root();
    // The limit is inclusive: 5 bytes pass with a limit of 5 and fail with 4. In the same way a
    // limit of 0 still accepts an empty file.
    EXPECT_EQ(*root.bytes("data.bin", 5), "12345");
    EXPECT_EQ(*root.bytes("data.bin", 6), "12345");
    EXPECT_EQ(root.bytes("data.bin", 4).error().message, "data.bin exceeds the supported size");
    write_file(at("empty"), "");
    EXPECT_EQ(*root.bytes("empty", 0), "");
}

TEST_F(DirTest, ReadTakesEveryByteOfAFileThatGrewPastItsStatus)
{
    // Opened at 3 bytes, then grown to several times the first rooms the read makes: each room
    // keeps what the reads before it took.
    write_file(at("growing.bin"), "abc");
    Dir root = open_root();
    auto file = root.file("growing.bin");
    ASSERT_TRUE(file.has_value());
    std::string expected = "abc";
    // Running numbers make the content differ from place to place, so a lost, doubled or misplaced
    // stretch shows up in the comparison, which repeated letters would hide.
    for (int i = 0; expected.size() < 20'000; ++i)
        expected += std::to_string(i) + ',';
    // The handle opened above must see this growth, so the rewrite has to keep the same inode; a
    // file swapped in by rename would leave the handle reading "abc".
    write_file(at("growing.bin"), expected);
    // The largest limit stands for no limit. Code that added one to it to detect excess would wrap
    // round to 0 and read nothing.
    EXPECT_EQ(*file->read(UINT64_MAX), expected);
    // A second handle is needed because read goes on from the current position, and the first
    // handle is now at the end.
    auto again = root.file("growing.bin");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again->read(10), expected.substr(0, 10));
}

TEST_F(DirTest, ReadPiecesHandsOverEveryByteInOrderAndStopsPastTheLimit)
{
    // Several times the buffer the pieces pass through, and a size that is no multiple of it.
    std::string expected;
    for (int i = 0; expected.size() < 300'000; ++i)
        expected += std::to_string(i) + ',';
    write_file(at("large.bin"), expected);
    Dir root = open_root();
    auto file = root.file("large.bin");
    ASSERT_TRUE(file.has_value());
    std::string pieces;
    size_t count = 0;
    // Pieces pass through a small reused buffer, so the callback copies the bytes out instead of
    // keeping the view.
    auto read = file->read_pieces(expected.size(), [&](std::string_view piece) {
        pieces.append(piece);
        ++count;
    });
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, expected.size());
    EXPECT_EQ(pieces, expected);
    EXPECT_GT(count, 1u);
    // Past the limit the read stops at the piece that crossed it, and says how much came.
    auto again = root.file("large.bin");
    ASSERT_TRUE(again.has_value());
    // Crossing the limit is not an error: the call succeeds, and the caller learns of it only by
    // comparing the count with the limit. The count may exceed 10 by a good part of a piece, but
    // must stay below the full size, or the read did not stop early.
    auto limited = again->read_pieces(10, [](std::string_view) {});
    ASSERT_TRUE(limited.has_value());
    EXPECT_GT(*limited, 10u);
    EXPECT_LT(*limited, expected.size());
}

TEST(DirGrowth, BytesRefusesAFileThatGrowsWhileRead)
{
    // Files under /proc report a size of 0 but hold more: the same as a file that grew.
    auto proc = Dir::root("/proc/" + std::to_string(::getpid()), Create::No);
    ASSERT_TRUE(proc.has_value() && proc->has_value());
    // The reported size of 0 is within the limit of 10, so the check before reading passes and the
    // error comes from the bytes that arrive. That is why the message speaks of growth and not of
    // the supported size.
    EXPECT_EQ((*proc)->bytes("status", 10).error().message, "File grew while reading");
}

TEST_F(DirTest, NamesListsEveryEntrySortedByBytes)
{
    write_file(at("b"), "");
    write_file(at("a b"), "");
    write_file(at(".hidden"), "");
    fs::create_directory(at("a"));
    // The byte 0xFF never occurs in UTF-8, so this entry must be missing from the expected list
    // below, without failing the listing as a whole.
    write_file(at("not\xFFutf8"), "");
    fs::create_symlink("b", at("link"));
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    Dir root = open_root();
    auto names = root.names();
    ASSERT_TRUE(names.has_value());
    // In byte order "." comes before the letters, and "a" comes before "a b" because a prefix
    // sorts first. The link is reported as a link although it points to a regular file.
    std::vector<DirEntry> expected = {
        { ".hidden", EntryKind::File },
        { "a", EntryKind::Folder },
        { "a b", EntryKind::File },
        { "b", EntryKind::File },
        { "link", EntryKind::Link },
        { "pipe", EntryKind::Fifo },
    };
    EXPECT_EQ(*names, expected);
}

// g++ 12 sees the copy of a long path into a fresh one as out of bounds in some unity batches.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
TEST_F(DirTest, AFolderOfManyReadsIsListedWholeAndReadAgainFromItsStart)
{
    // Long names fill many reads of the kernel's listing, and the room grows between them.
    std::vector<std::string> expected;
    // Each name has 201 to 203 bytes, so the names alone come to more than 140,000 bytes.
    for (int i = 0; i < 700; ++i)
        expected.push_back(padded(200, std::to_string(i)));
    // A valid name outside ASCII must be kept, while the one ending in 0xFF, written below but not
    // expected, must be dropped from the midst of a long listing.
    expected.push_back("z\xC3\xA9");
    for (const std::string& name : expected)
        write_file(at(name), "");
    write_file(at(padded(200, "\xFF")), "");
    // std::string compares bytes as unsigned values, the same order the listing promises. So the
    // name ending in "10" comes before the one ending in "2".
    std::sort(expected.begin(), expected.end());

    Dir root = open_root();
    auto names = root.names();
    ASSERT_TRUE(names.has_value());
    std::vector<std::string> listed;
    for (const DirEntry& entry : *names)
        listed.push_back(entry.name);
    EXPECT_EQ(listed, expected);

    FolderNames kept;
    // The first round leaves the descriptor at the end of the folder and the room full. The second
    // must rewind and start over: without the rewind it would list nothing, and without clearing
    // the room it would list names twice.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(root.read_names(kept).has_value());
        std::vector<std::string> read;
        for (const ListedName& entry : kept.entries()) {
            read.emplace_back(entry.name);
            EXPECT_EQ(entry.kind, EntryKind::File);
            // The view's length does not count this zero byte, but it has to be there: it lets a
            // listed name go to a system call as a C string without a copy.
            EXPECT_EQ(entry.name.data()[entry.name.size()], '\0');
        }
        EXPECT_EQ(read, expected) << "round " << round;
    }
}
#pragma GCC diagnostic pop

TEST_F(DirTest, NewFileIsExclusiveAndPrivate)
{
    Dir root = open_root();
    ASSERT_TRUE(root.new_file("fresh.txt", "hello").has_value());
    EXPECT_EQ(read_file(at("fresh.txt")), "hello");
    EXPECT_EQ(mode_of(at("fresh.txt")), 0600u);
    // Creation is exclusive, so an existing name is an error and its content stays, unlike atomic,
    // which replaces it.
    EXPECT_EQ(root.new_file("fresh.txt", "again").error().message, os_text(EEXIST));
    EXPECT_EQ(read_file(at("fresh.txt")), "hello");
    ASSERT_TRUE(root.mkdir("made").has_value());
    EXPECT_EQ(mode_of(at("made")), 0700u);
}

TEST_F(DirTest, AtomicReplacesAndCreates)
{
    write_file(at("note.md"), "old");
    Dir root = open_root();
    // The token includes the size, so going from 3 to 11 bytes changes it even if both writes fall
    // within the same clock tick.
    std::string before = token(root.file("note.md")->status());
    ASSERT_TRUE(root.atomic("note.md", "new content").has_value());
    EXPECT_EQ(read_file(at("note.md")), "new content");
    EXPECT_NE(token(root.file("note.md")->status()), before);
    ASSERT_TRUE(root.atomic("created.md", "").has_value());
    EXPECT_EQ(read_file(at("created.md")), "");
    EXPECT_EQ(listing(m_temp.path()), (std::vector<std::string> { "created.md", "note.md" }));
}

TEST_F(DirTest, AtomicThatFailsKeepsTheOldContentAndNoTemporary)
{
    struct Case {
        const char* what;
        IoFaultHook hook;
        std::string error;
    };
    // The steps that fail here all come before the new name is in place, so in each case the old
    // content must stand and the temporary must be gone.
    std::vector<Case> cases = {
        { "file flush", ScopedIoFaults::failing(IoStep::Fsync, EIO), os_text(EIO) },
        { "rename", ScopedIoFaults::failing(IoStep::Rename, EXDEV), os_text(EXDEV) },
        { "write", ScopedIoFaults::failing(IoStep::Write, ENOSPC), os_text(ENOSPC) },
        { "write accepting nothing",
            [](IoStep step, std::string_view) {
                // A write that takes 0 bytes sets no errno, hence a message of its own. Treating
                // it as progress would make the write loop run for ever.
                return step == IoStep::Write ? IoFault::short_write(0) : IoFault::none();
            },
            "failed to write whole buffer" },
    };
    write_file(at("settings.json"), "old");
    Dir root = open_root();
    for (auto& c : cases) {
        ScopedIoFaults faults(c.hook);
        auto result = root.atomic("settings.json", "new");
        ASSERT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(result.error().message, c.error) << c.what;
        EXPECT_EQ(read_file(at("settings.json")), "old") << c.what;
        EXPECT_EQ(listing(m_temp.path()), std::vector<std::string> { "settings.json" }) << c.what;
    }
    // A write that accepts only part of the bytes at a time still writes them all.
    ScopedIoFaults halting([](IoStep step, std::string_view) {
        // At 2 bytes a time, the 8 bytes of "complete" need four writes, each going on where the
        // last one stopped.
        return step == IoStep::Write ? IoFault::short_write(2) : IoFault::none();
    });
    ASSERT_TRUE(root.atomic("settings.json", "complete").has_value());
    EXPECT_EQ(read_file(at("settings.json")), "complete");
}

// A file written in pieces is in place, whole, only once committed; let go or failed before that,
// the old file stays and no temporary is left.
TEST_F(DirTest, AWriteInPiecesReplacesTheFileWholeOnlyWhenCommitted)
{
    write_file(at("index.json"), "old");
    Dir root = open_root();
    {
        // The inner block ends without a commit, so the destructor has to discard the temporary;
        // the checks after the block depend on that.
        auto write = AtomicWrite::begin(root, "index.json");
        ASSERT_TRUE(write.has_value());
        ASSERT_TRUE(write->append("first ").has_value());
        // An empty piece is accepted and adds nothing, so the size below is 6 + 0 + 6 = 12.
        ASSERT_TRUE(write->append("").has_value());
        ASSERT_TRUE(write->append("second").has_value());
        EXPECT_EQ(write->size(), 12u);
        EXPECT_EQ(read_file(at("index.json")), "old");
    }
    EXPECT_EQ(read_file(at("index.json")), "old");
    EXPECT_EQ(listing(m_temp.path()), std::vector<std::string> { "index.json" });
    {
        auto write = AtomicWrite::begin(root, "index.json");
        ASSERT_TRUE(write.has_value());
        ASSERT_TRUE(write->append("first ").has_value());
        ScopedIoFaults faults(ScopedIoFaults::failing(IoStep::Write, ENOSPC));
        auto second = write->append("second");
        ASSERT_FALSE(second.has_value());
        EXPECT_EQ(second.error().message, os_text(ENOSPC));
        // The object is still alive here, so the failed append itself has removed the temporary,
        // not the destructor.
        EXPECT_EQ(listing(m_temp.path()), std::vector<std::string> { "index.json" });
        // After a failed append the write is finished for good. A commit that still went through
        // would put the cut-off "first " in place of the old file.
        EXPECT_FALSE(write->commit().has_value());
    }
    EXPECT_EQ(read_file(at("index.json")), "old");
    auto write = AtomicWrite::begin(root, "index.json");
    ASSERT_TRUE(write.has_value());
    ASSERT_TRUE(write->append("first ").has_value());
    ASSERT_TRUE(write->append("second").has_value());
    ASSERT_TRUE(write->commit().has_value());
    EXPECT_EQ(read_file(at("index.json")), "first second");
    EXPECT_EQ(listing(m_temp.path()), std::vector<std::string> { "index.json" });
    EXPECT_FALSE(AtomicWrite::begin(root, "../index.json").has_value());
}

TEST_F(DirTest, AtomicReportsAFailedFolderFlushAfterTheRename)
{
    write_file(at("a.json"), "old");
    Dir root = open_root();
    // A failed flush of the file itself would have kept the old content, as the test of failing
    // writes shows. The new content below proves that this fault hits the later flush, after the
    // rename. An error from atomic therefore does not tell a caller that the old content is still
    // there.
    ScopedIoFaults faults(ScopedIoFaults::failing(IoStep::Fsync, EIO, 1));
    EXPECT_EQ(root.atomic("a.json", "new").error().message, os_text(EIO));
    EXPECT_EQ(read_file(at("a.json")), "new");
}

// A cache's write waits for no flush, yet replaces the old file whole through its temporary.
TEST_F(DirTest, AnUnflushedAtomicWriteFlushesNothingAndReplacesWhole)
{
    write_file(at("cache.json"), "old");
    Dir root = open_root();
    std::vector<std::string> flushed;
    // This hook injects no fault; it only records the names passed to flush steps, copied into
    // strings because the view need not outlive the call.
    ScopedIoFaults watched([&](IoStep step, std::string_view name) {
        if (step == IoStep::Fsync)
            flushed.emplace_back(name);
        return IoFault::none();
    });
    ASSERT_TRUE(root.atomic("cache.json", "new", Flush::No).has_value());
    EXPECT_EQ(read_file(at("cache.json")), "new");
    EXPECT_EQ(listing(m_temp.path()), std::vector<std::string> { "cache.json" });
    EXPECT_TRUE(flushed.empty());
    ASSERT_TRUE(root.atomic("cache.json", "flushed").has_value());
    // The list was empty after the first write, so both entries belong to this one: the file
    // before the rename and the folder after it.
    EXPECT_EQ(flushed.size(), 2u);
}
TEST_F(DirTest, PublishWithoutReplaceNeverOverwrites)
{
    write_file(at("source"), "s");
    write_file(at("target"), "t");
    fs::create_directory(at("other"));
    Dir root = open_root();
    EXPECT_EQ(root.publish("source", root, "target", Replace::No).error().message, os_text(EEXIST));
    EXPECT_EQ(read_file(at("source")), "s");
    EXPECT_EQ(read_file(at("target")), "t");
    Dir other = *root.sub("other");
    ASSERT_TRUE(root.publish("source", other, "moved", Replace::No).has_value());
    EXPECT_EQ(read_file(at("other/moved")), "s");
    ASSERT_TRUE(other.publish("moved", root, "target", Replace::Yes).has_value());
    EXPECT_EQ(read_file(at("target")), "s");
}

TEST_F(DirTest, RemoveEmptyDirKeepsAFolderThatHoldsFiles)
{
    // Nothing creates "full" beforehand, so the test relies on write_file making missing parent
    // folders.
    write_file(at("full/file"), "");
    fs::create_directory(at("empty"));
    Dir root = open_root();
    // Keeping a folder that holds entries counts as success, so the result does not tell the
    // caller whether the folder is gone. A missing folder, below, is an error.
    ASSERT_TRUE(root.remove_empty_dir("full").has_value());
    EXPECT_TRUE(fs::exists(at("full/file")));
    ASSERT_TRUE(root.remove_empty_dir("empty").has_value());
    EXPECT_FALSE(fs::exists(at("empty")));
    EXPECT_EQ(root.remove_empty_dir("empty").error().message, os_text(ENOENT));
}

TEST_F(DirTest, EnsureAndSub)
{
    write_file(at("plain"), "");
    Dir root = open_root();
    EXPECT_TRUE(root.ensure("made").has_value());
    // The second call finds the folder already there and must open it instead of failing, so
    // ensure can be repeated.
    EXPECT_TRUE(root.ensure("made").has_value());
    EXPECT_EQ(root.ensure("plain").error().message, os_text(ENOTDIR));
    EXPECT_EQ(root.sub("missing").error().message, "Folder missing no longer exists.");
}

TEST_F(DirTest, RemoveRevisionDeletesOnlyTheExpectedRevision)
{
    Dir root = open_root();
    ampora::Uuid stage = ampora::Uuid::v4();
    std::string staged = ".delete-" + stage.to_string();

    write_file(at("kept.md"), "v1");
    // A revision that does not match is not an error: the call succeeds and leaves the file, so
    // success alone does not mean it was deleted.
    ASSERT_TRUE(root.remove_revision("kept.md", "0:0:0:0:0", stage, LinkCheck::SingleLink).has_value());
    EXPECT_TRUE(fs::exists(at("kept.md")));

    std::string revision = token(root.file("kept.md")->status());
    ::link(at("kept.md").c_str(), at("second-link").c_str());
    // The revision matches this time, so the second link is the only reason the file stays. The
    // token holds no link count, which is why that needs a check of its own.
    ASSERT_TRUE(root.remove_revision("kept.md", revision, stage, LinkCheck::SingleLink).has_value());
    EXPECT_TRUE(fs::exists(at("kept.md")));
    fs::remove(at("second-link"));
    revision = token(root.file("kept.md")->status());
    ASSERT_TRUE(root.remove_revision("kept.md", revision, stage, LinkCheck::SingleLink).has_value());
    EXPECT_TRUE(listing(m_temp.path()).empty());

    // Left staged by an interrupted call, still matching: the next call deletes it.
    write_file(at(staged), "staged");
    revision = token(root.file(staged)->status());
    // No "gone.md" exists; the staged file is found through the stage id alone. A repeated call
    // must therefore pass the same id as the interrupted one.
    ASSERT_TRUE(root.remove_revision("gone.md", revision, stage, LinkCheck::Any).has_value());
    EXPECT_TRUE(listing(m_temp.path()).empty());

    // Staged, then changed, and its name taken again: it comes back beside the new file.
    write_file(at(staged), "changed after staging");
    write_file(at("gone.md"), "newer");
    ASSERT_TRUE(root.remove_revision("gone.md", revision, stage, LinkCheck::Any).has_value());
    EXPECT_EQ(read_file(at("Recovered-" + stage.to_string())), "changed after staging");
    EXPECT_EQ(read_file(at("gone.md")), "newer");

    // Staged and changed with its name free: it gets its name back.
    fs::remove(at("gone.md"));
    fs::rename(at("Recovered-" + stage.to_string()), at(staged));
    ASSERT_TRUE(root.remove_revision("gone.md", revision, stage, LinkCheck::Any).has_value());
    EXPECT_EQ(listing(m_temp.path()), std::vector<std::string> { "gone.md" });
}

TEST_F(DirTest, RemoveRevisionNeverRemovesAnythingButARegularFile)
{
    Dir root = open_root();
    ampora::Uuid stage = ampora::Uuid::v4();
    std::string staged = ".delete-" + stage.to_string();

    // A folder or a link under the name is left alone, whatever revision was recorded.
    fs::create_directory(at("made.md"));
    // The recorded revision is the folder's own, so the comparison would succeed. Only the check
    // of the entry's kind keeps it from being touched.
    std::string revision = token(*root.entry_status("made.md"));
    ASSERT_TRUE(root.remove_revision("made.md", revision, stage, LinkCheck::Any).has_value());
    EXPECT_TRUE(fs::is_directory(at("made.md")));
    fs::create_symlink("made.md", at("link.md"));
    revision = token(*root.entry_status("link.md"));
    ASSERT_TRUE(root.remove_revision("link.md", revision, stage, LinkCheck::Any).has_value());
    EXPECT_TRUE(fs::is_symlink(at("link.md")));

    // Something that is no regular file under the staged name goes back under the file's name.
    fs::remove(at("link.md"));
    fs::rename(at("made.md"), at(staged));
    revision = token(*root.entry_status(staged));
    ASSERT_TRUE(root.remove_revision("made.md", revision, stage, LinkCheck::Any).has_value());
    EXPECT_EQ(listing(m_temp.path()), std::vector<std::string> { "made.md" });
    EXPECT_TRUE(fs::is_directory(at("made.md")));
}

TEST_F(DirTest, ParentResolvesProjectPaths)
{
    fs::create_directories(at("Sources/reports"));
    Dir project = open_root();
    struct Case {
        std::string path;
        std::string error;
    };
    // A path needs a known first folder and something below it, so "Sources" alone is refused, as
    // is a leading slash, which makes the first component empty. An empty component further in
    // breaks the name rule instead. ".." also starts with a dot but gets the name rule's message,
    // so that rule is applied before the one on visible names.
    const Case errors[] = {
        { "Sources", "Invalid project file path" },
        { "Other/x", "Invalid project file path" },
        { "/Sources/x", "Invalid project file path" },
        { "Sources/.hidden", "A visible file or folder name is required" },
        { "Sources/.x/y.pdf", "A visible file or folder name is required" },
        { "Sources/../x", "Invalid file or folder name" },
        { "Sources//x", "Invalid file or folder name" },
    };
    for (const Case& c : errors)
        EXPECT_EQ(project.parent_if_present(c.path).error().message, c.error) << c.path;

    auto absent = project.parent_if_present("Sources/a/b.pdf");
    ASSERT_TRUE(absent.has_value());
    EXPECT_FALSE(absent->has_value());
    EXPECT_EQ(project.parent_of("Sources/a/b.pdf").error().message, "The parent folder no longer exists.");

    // Only the folders on the way must exist: "q1.pdf" is not there yet, and the returned folder
    // and leaf are what a caller needs to create it.
    auto found = project.parent_of("Sources/reports/q1.pdf");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->leaf, "q1.pdf");
    ASSERT_TRUE(found->folder.new_file("q1.pdf", "pdf").has_value());
    EXPECT_EQ(read_file(at("Sources/reports/q1.pdf")), "pdf");
    // The caller's handle stays open and usable.
    EXPECT_TRUE(project.sub("Sources").has_value());
}

TEST_F(DirTest, IdentityFollowsRenamesButNotReplacements)
{
    write_file(at("a.pdf"), "a");
    fs::create_directory(at("moved"));
    Dir root = open_root();
    // This handle stays open to the end of the test and keeps the old inode in use, so the
    // replacement below cannot be given the same number and the identities must differ.
    File first = *root.file("a.pdf");
    std::string id = identity(first.status());
    std::string revision = token(first.status());
    // Four colons separate five fields: device, inode, size, and the seconds and nanoseconds of
    // the last change.
    EXPECT_EQ(std::count(revision.begin(), revision.end(), ':'), 4);
    EXPECT_TRUE(revision.starts_with(std::to_string(first.status().device) + ":"));

    fs::rename(at("a.pdf"), at("moved/b.pdf"));
    EXPECT_EQ(identity(root.sub("moved")->file("b.pdf")->status()), id);
    ASSERT_TRUE(root.sub("moved")->atomic("b.pdf", "replacement").has_value());
    EXPECT_NE(identity(root.sub("moved")->file("b.pdf")->status()), id);
}

TEST(FileIdentity, BirthTimesOutsideTheRangeCountAsZero)
{
    Status status;
    status.device = 2049;
    status.inode = 7;
    EXPECT_EQ(identity(status), "2049:7:0");
    status.born = Timestamp { -5, 0 };
    EXPECT_EQ(identity(status), "2049:7:0");
    // A nanosecond part must stay below 1,000,000,000, so this time counts as absent, like the
    // negative one above and the one never set.
    status.born = Timestamp { 1, 2'000'000'000 };
    EXPECT_EQ(identity(status), "2049:7:0");
    status.born = Timestamp { 1'700'000'000, 123 };
    // The birth time becomes one count of nanoseconds: 1,700,000,000 × 1,000,000,000 + 123.
    EXPECT_EQ(identity(status), "2049:7:1700000000000000123");
    status.size = 10;
    status.modified = { 1'700'000'001, 5 };
    // The token leaves the birth time out and takes size and modification time instead, so it
    // changes with the content, while identity, which has neither, stays the same for an edited
    // file.
    EXPECT_EQ(token(status), "2049:7:10:1700000001:5");
}

}
}
