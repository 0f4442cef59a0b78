// Tests of the library access wrapper: root checks, poisoning and the cross-process root lock.
#include "library/access.h"

#include "platform/process/child.h"
#include "tests/support/flock_elsewhere.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillon_lib::library {
namespace {

namespace fs = std::filesystem;

// Googletest builds a new fixture for each test, so every test starts with an unopened library and
// with the poisoned and swept flags of its own state.
class AccessTest : public ::testing::Test {
protected:
    // Access::run calls this source only while the state holds no library, so the root folder is
    // made by the first operation rather than by the fixture.
    Access::RootSource root_source()
    {
        return [this] { return initial_root(m_temp.path() / "data"); };
    }

    // The smallest useful operation: it yields the root the library was opened with, or whatever
    // error Access::run returned before reaching it.
    Result<std::string> root_text(const std::optional<std::string>& expected)
    {
        return access(m_state, root_source(), expected,
            [](store::Library& library) -> Result<std::string> { return library.root().string(); });
    }

    // Declared before m_state and so destroyed after it: the state may hold a library whose root
    // lies in this folder.
    testing::TempFolder m_temp;
    LibraryState m_state;
};

TEST(SameRoot, ComparesPathComponentsWithoutResolvingAnything)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // "/data/./Library" splits into "/", "data", "Library" and matches, while "/data/x/../Library"
    // keeps all five components and does not. "./a" keeps its leading ".", so it differs from "a".
    const Case cases[] = {
        { "/data/Library", "/data/Library", true },
        { "/data/Library", "/data/Library/", true },
        { "/data/Library", "/data//Library", true },
        { "/data/Library", "/data/./Library", true },
        { "/data/Library", "/data/library", false },
        { "/data/Library", "/data/x/../Library", false },
        { "./a", "a", false },
        { "/data/Library", "/data/Library2", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(same_root(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST_F(AccessTest, TheFirstOperationCreatesTheRootAndChecksTheExpectedRoot)
{
    fs::path root = m_temp.path() / "data" / "Library";
    // The library is opened before the expected root is compared, so this refused call still
    // creates the folder checked below. A mismatch does not poison the state, and the later calls
    // succeed.
    auto stale = root_text(std::string("/elsewhere/Library"));
    ASSERT_FALSE(stale.has_value());
    EXPECT_EQ(stale.error().message, "Library root changed");
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_EQ(*root_text(root.string() + "/"), root.string());
    EXPECT_EQ(*root_text(std::nullopt), root.string());
}

TEST_F(AccessTest, AnOperationThatEndsAbnormallyPoisonsTheLock)
{
    // The throw leaves the result in access() empty; Access::run catches it, sets the poisoned
    // flag and returns the text of what() as an error.
    auto thrown = access(
        m_state, root_source(), std::nullopt, [](store::Library&) -> Result<int> { throw std::runtime_error("boom"); });
    ASSERT_FALSE(thrown.has_value());
    EXPECT_EQ(thrown.error().message, "The library operation ended abnormally: boom");
    // The flag is tested before the root source or the operation is called, so even a harmless
    // operation is refused from now on.
    EXPECT_EQ(root_text(std::nullopt).error().message, "Library lock failed");
}

TEST_F(AccessTest, ARootThatCannotBeMadeLeavesTheLibraryUnopened)
{
    // With a plain file in place of the parent folder, create_directories fails with ENOTDIR and
    // the root source returns that error.
    testing::write_file(m_temp.path() / "data", "a file where the folder should be");
    auto failed = root_text(std::nullopt);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, ampora::os_error(ENOTDIR).message);
    // The error came back before m_library was filled and without an exception, so the next call
    // asks the root source again and can succeed.
    fs::remove(m_temp.path() / "data");
    EXPECT_TRUE(root_text(std::nullopt).has_value());
}

TEST_F(AccessTest, ARemovedRootRunsWithoutTheFileLock)
{
    ASSERT_TRUE(root_text(std::nullopt).has_value());
    // The library stays open in the state, so the root source is not called again to recreate the
    // folder. lock_root then reports it as absent and the operation runs under the mutex alone.
    // fs::remove takes only an empty folder, so the first operation must leave nothing behind.
    fs::remove(m_temp.path() / "data" / "Library");
    auto snapshot
        = access(m_state, root_source(), std::nullopt, [](store::Library& library) { return library.snapshot(); });
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_TRUE(snapshot->projects.empty());
    EXPECT_FALSE(fs::exists(m_temp.path() / "data" / "Library"));
}

TEST_F(AccessTest, AnotherProcessHoldingTheRootLockMakesOperationsWait)
{
    fs::path root = *initial_root(m_temp.path() / "data");
    fs::path released = m_temp.path() / "released";
    ampora::process::Launch launch;
    launch.program = "/usr/bin/flock";
    // The shell runs while flock holds the lock: "locked" is printed once it is held, and the file
    // appears 0.3 seconds later, before the lock is dropped.
    launch.arguments = { "--exclusive", root.string(), "/bin/sh", "-c",
        "echo locked; sleep 0.3; echo > '" + released.string() + "'" };
    launch.environment = { "PATH=/usr/bin:/bin" };
    launch.standard_output = ampora::process::Output::Collect;
    auto holder = ampora::process::spawn(launch);
    ASSERT_TRUE(holder.has_value()) << holder.error().message;
    // Waits until the lock is certainly held; a holder that ends first fails the test instead of
    // leaving the loop spinning.
    while (holder->output().find("locked") == std::string::npos)
        ASSERT_FALSE(holder->wait_for(std::chrono::milliseconds(20)).has_value()) << "the lock holder ended early";

    // Run without waiting, the operation would fall within the holder's sleep and find no file.
    // Seeing it shows that the operation began after the release.
    auto ran_after_release = access(
        m_state, root_source(), std::nullopt, [&](store::Library&) -> Result<bool> { return fs::exists(released); });
    ASSERT_TRUE(ran_after_release.has_value());
    EXPECT_TRUE(*ran_after_release);
    EXPECT_TRUE(holder->wait_for(std::chrono::seconds(5)).has_value());
}

TEST_F(AccessTest, TheFirstOperationSweepsWhatKilledWritesLeftUnlessAnotherCopyHoldsIt)
{
    fs::path root = *initial_root(m_temp.path() / "data");
    std::string uuid = "0e5b7c44-2b7e-4f3f-9d40-0c6a6f1f7b11";
    fs::path unpublished = root / (".new-project-" + uuid);
    testing::write_file(unpublished / ".pellam/nightly/index.json", "{}");
    fs::create_directories(unpublished / "Sources");
    // The link points at a folder that must survive: the sweep has to remove the link itself and
    // not follow it into Energy.
    fs::create_symlink(root / "Energy", unpublished / "Sources/link");
    fs::path captures = root / "Energy/Sources/Captures";
    std::string temporary = ".write-" + uuid;
    testing::write_file(captures / "2026-03-02T06-00-00.000000000Z" / temporary, std::string(177, 'x'));
    testing::write_file(captures / "2026-03-02T06-00-00.000000000Z/Europe.json", "{}");
    testing::write_file(captures / "2026-03-02T07-00-00.000000000Z" / temporary, "being written");
    // Not what a create or a day index makes: these stay.
    testing::write_file(root / ".new-project-mine/keep.md", "kept");
    testing::write_file(root / "Energy/Sources/" / temporary, "kept");

    {
        // The lock covers only the 07-00 capture folder and only this block, so its temporary must
        // stay while the one in the 06-00 folder goes. Reading the root lists nothing, so the
        // capture sweep runs after the operation.
        ampora::testing::HeldElsewhere writing(captures / "2026-03-02T07-00-00.000000000Z");
        ASSERT_TRUE(root_text(std::nullopt).has_value());
    }
    EXPECT_FALSE(fs::exists(unpublished));
    EXPECT_TRUE(fs::exists(root / "Energy/Sources"));
    EXPECT_FALSE(fs::exists(captures / "2026-03-02T06-00-00.000000000Z" / temporary));
    EXPECT_TRUE(fs::exists(captures / "2026-03-02T06-00-00.000000000Z/Europe.json"));
    EXPECT_TRUE(fs::exists(captures / "2026-03-02T07-00-00.000000000Z" / temporary));
    EXPECT_TRUE(fs::exists(root / ".new-project-mine/keep.md"));
    EXPECT_TRUE(fs::exists(root / "Energy/Sources/" / temporary));

    // Once per run: the next operation leaves a temporary that a write of this run may own.
    testing::write_file(captures / "2026-03-02T06-00-00.000000000Z" / temporary, "now");
    ASSERT_TRUE(root_text(std::nullopt).has_value());
    EXPECT_TRUE(fs::exists(captures / "2026-03-02T06-00-00.000000000Z" / temporary));
}
}
}
