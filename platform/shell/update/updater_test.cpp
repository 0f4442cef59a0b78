/*
 * Exercises the update path from manifest to restart in two halves. The updater tests serve a
 * signed manifest and package from a loopback HTTP server and compare the outcome of check() and
 * download() as plain text. The install tests build small archives in memory, install them into a
 * scratch folder and look at what is left on disk, including after refused archives. The last test
 * forks, because a successful restart replaces the calling process.
 */
#include "platform/shell/update/updater.h"

#include "platform/json/json.h"
#include "tests/fakes/loopback_http.h"
#include "tests/fakes/minisign_keys.h"
#include "tests/fakes/tar_gz.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace ampora;
using namespace ampora::update;
using fakes::LoopbackHttp;
using fakes::TarEntry;
using fakes::TestKey;

namespace {

// GoogleTest builds a new fixture for each test, so answers and the signing key do not carry over.
// The helpers chain: manifest() builds and signs, serve() publishes it at the path settings()
// points to, and check_text() or download_text() runs the updater on it.
class UpdaterTest : public ::testing::Test {
protected:
    LoopbackHttp server;
    TestKey key = TestKey::make();
    // manifest() signs these bytes whatever the server later sends, so a test gets a mismatch just
    // by serving a different body.
    std::string package = "package bytes";

    // Without arguments the one endpoint is the path serve() answers. The limits are cut to
    // seconds and kilobytes so that the timeout and size tests finish quickly.
    Settings settings(std::vector<std::string> endpoints = {})
    {
        Settings settings;
        settings.endpoints = endpoints.empty() ? std::vector<std::string> { server.url("/latest.json") } : endpoints;
        settings.pubkey = key.pubkey_setting();
        settings.current_version = "0.2.0";
        settings.limits.manifest = { std::chrono::seconds(2), std::chrono::seconds(2), 64 * 1024 };
        settings.limits.package = { std::chrono::seconds(2), std::chrono::seconds(5), 1024 * 1024 };
        return settings;
    }

    // Builds a valid manifest with one platform entry, which tests then alter to break a single
    // rule. An empty `trusted` stands for a comment naming the same version; passing another text
    // lets the signed version differ from the announced one.
    json::Value manifest(std::string version, std::string trusted = "")
    {
        if (trusted.empty())
            trusted = "timestamp:1767225600\tversion:" + version;
        json::Value value
            = { { "version", version }, { "notes", "Faster captures." }, { "pub_date", "2026-12-01T10:00:00Z" } };
        value["platforms"]["linux-x86_64"]
            = { { "url", server.url("/ampora.tar.gz") }, { "signature", key.manifest_signature(package, trusted) } };
        return value;
    }

    void serve(const json::Value& value, int status = 200)
    {
        server.answer("/latest.json", { status, json::write(value) });
    }

    // Folds the possible results into one string: an error's message, "none" for no newer release,
    // or "offer " and the version. Tables of cases can then compare a single value.
    std::string check_text(Settings with)
    {
        auto updater = Updater::create(with);
        if (!updater)
            return updater.error().message;
        auto offer = updater->check();
        if (!offer)
            return offer.error().message;
        return *offer ? "offer " + (*offer)->version : "none";
    }
    std::string check_text() { return check_text(settings()); }

    // Serves the package for `version` and downloads it as the offer of the manifest.
    std::string download_text(json::Value value, std::string body)
    {
        serve(value);
        server.answer("/ampora.tar.gz", { 200, std::move(body) });
        // Neither the updater nor its creation is tested here, since settings() always gives an
        // endpoint and a readable version.
        auto updater = Updater::create(settings());
        auto offer = updater->check();
        if (!offer || !*offer)
            return offer ? "no offer" : offer.error().message;
        auto bytes = updater->download(**offer);
        return bytes ? "ok " + *bytes : bytes.error().message;
    }
};

}

TEST_F(UpdaterTest, ManifestRules)
{
    // The release keeps a well-formed entry, but under another platform's key, so the manifest
    // itself is valid and only the lookup in check() can fail.
    auto without_platform = manifest("0.3.0");
    without_platform["platforms"].erase("linux-x86_64");
    without_platform["platforms"]["darwin-aarch64"] = manifest("0.3.0")["platforms"]["linux-x86_64"];
    // The same manifest with a version below the running 0.2.0; it shows that the version
    // comparison comes before the platform lookup.
    auto old_without_platform = without_platform;
    old_without_platform["version"] = "0.1.9";
    // Uses `name` in place of `version` and has no `platforms`. check() copies the signature
    // without decoding it, so any text will do for these cases.
    auto top_level = json::Value { { "name", "v0.4.0" }, { "url", server.url("/x") }, { "signature", "c2ln" } };
    auto missing_url = json::Value { { "version", "0.4.0" }, { "signature", "c2ln" } };
    auto missing_signature = json::Value { { "version", "0.4.0" }, { "url", server.url("/x") } };
    auto bad_date = manifest("0.3.0");
    bad_date["pub_date"] = "yesterday";
    // Two numbers instead of three, which the version parser must refuse.
    auto bad_version = manifest("0.3");

    struct Case {
        const char* what;
        json::Value value;
        std::string expected;
    };
    // The running version is 0.2.0 throughout. A pre-release sorts below its release, so
    // 0.2.0-rc.1 is not offered although 0.3.0-beta.1 is. Build metadata sorts above the plain
    // version here, which makes 0.2.0+1 an update.
    const Case cases[] = {
        { "newer with a v", manifest("v0.3.0"), "offer 0.3.0" },
        { "same version", manifest("0.2.0"), "none" },
        { "older", manifest("0.1.9"), "none" },
        { "newer pre-release", manifest("0.3.0-beta.1"), "offer 0.3.0-beta.1" },
        { "pre-release of the running version", manifest("0.2.0-rc.1"), "none" },
        { "build metadata orders after", manifest("0.2.0+1"), "offer 0.2.0+1" },
        { "no entry for this platform", without_platform,
            "None of the fallback platforms `[\"linux-x86_64\"]` were found in the response `platforms` object" },
        { "not newer, so the platform is never looked up", old_without_platform, "none" },
        { "top-level package under the alias name", top_level, "offer 0.4.0" },
        { "top-level without url", missing_url, "the `url` field was not set on the updater response" },
        { "top-level without signature", missing_signature,
            "the `signature` field was not set on the updater response" },
    };
    for (auto& c : cases) {
        serve(c.value);
        EXPECT_EQ(check_text(), c.expected) << c.what;
    }
    // The wording of these parse errors is left open; the test asks only that the result is
    // neither "none" nor an offer.
    for (auto* broken : { &bad_date, &bad_version }) {
        serve(*broken);
        EXPECT_NE(check_text(), "none");
        // rfind() with position 0 can match only at the start of the text, so this is a test for
        // "does not begin with offer".
        EXPECT_EQ(check_text().rfind("offer", 0), std::string::npos);
    }

    // Checks the headers of the latest manifest request; the agent name carries the running
    // version, not the offered one.
    auto seen = server.seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().headers["accept"], "application/json");
    EXPECT_EQ(seen.back().headers["user-agent"], "ampora-updater/0.2.0");
}

TEST_F(UpdaterTest, EndpointsAreTriedInOrder)
{
    server.answer("/empty", { 204, "", "No Content" });
    server.answer("/broken", { 500, "oops", "Internal Server Error" });
    server.answer("/text", { 200, "this is not json" });
    // Valid JSON with a version but neither `platforms` nor a top-level `url`, so it fails in
    // read_manifest() rather than in the JSON parser.
    server.answer("/invalid", { 200, R"({"version":"0.4.0"})" });
    serve(manifest("0.3.0"));

    // The second endpoint has a newer release, yet the 204 from the first one settles the check.
    EXPECT_EQ(check_text(settings({ server.url("/empty"), server.url("/latest.json") })), "none");
    // A bad status records no error of its own, which is why the generic message appears here,
    // while the "/invalid" case below reports the manifest's own error.
    EXPECT_EQ(check_text(settings({ server.url("/broken") })), "Could not fetch a valid release JSON from the remote");
    EXPECT_EQ(check_text(settings({ server.url("/broken"), server.url("/latest.json") })), "offer 0.3.0");
    EXPECT_EQ(check_text(settings({ server.url("/invalid"), server.url("/latest.json") })), "offer 0.3.0");
    EXPECT_EQ(check_text(settings({ server.url("/invalid") })), "the `url` field was not set on the updater response");
    // A body that is not JSON ends the check at once, even with a good endpoint after it.
    auto text = check_text(settings({ server.url("/text"), server.url("/latest.json") }));
    EXPECT_EQ(text.rfind("offer", 0), std::string::npos) << text;
    EXPECT_NE(text.find("line 1"), std::string::npos) << text;
    // Nothing is expected to listen on port 1, so this covers a failed connection, after which the
    // next endpoint is still tried.
    EXPECT_EQ(check_text(settings({ "http://127.0.0.1:1/latest.json", server.url("/latest.json") })), "offer 0.3.0");
    // Default settings also have an empty running version; the endpoint test comes first in
    // create(), so its message is the one returned.
    EXPECT_EQ(Updater::create(Settings {}).error().message, "The updater has no endpoint to check for releases.");
}

// Covers the time limit and the size limit of the manifest request, each of which must end the
// check with an error.
TEST_F(UpdaterTest, ASilentOrEndlessServerEndsTheCheckWithinItsLimits)
{
    server.answer("/latest.json", { .silent = true });
    auto start = std::chrono::steady_clock::now();
    auto text = check_text();
    // The manifest limits are two seconds each; ten leaves room for a slow machine while still
    // catching a request that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(text.find("timed out"), std::string::npos) << text;

    // 100 * 1024 spaces and "{}" make 102402 bytes against a limit of 65536. Leading spaces are
    // allowed in JSON, so the size is what has to stop this body.
    server.answer("/latest.json", { 200, std::string(100 * 1024, ' ') + "{}" });
    EXPECT_EQ(check_text(), "The update server sent more than 65536 bytes for " + server.url("/latest.json") + ".");
}

TEST_F(UpdaterTest, DownloadPassesOnlyASignedPackageForTheAnnouncedVersion)
{
    // Signed in the older minisign form, which must be accepted like the default one. Its trusted
    // comment holds the version as its only field.
    auto legacy = manifest("0.3.0");
    legacy["platforms"]["linux-x86_64"]["signature"]
        = key.manifest_signature(package, "version:0.3.0", update::minisign::Form::Legacy);
    // The version and package are right but the key is freshly made, so only the key can be the
    // reason for the refusal.
    auto other_key = manifest("0.3.0");
    other_key["platforms"]["linux-x86_64"]["signature"] = TestKey::make().manifest_signature(package, "version:0.3.0");
    auto not_base64 = manifest("0.3.0");
    not_base64["platforms"]["linux-x86_64"]["signature"] = "%%%";

    struct Case {
        const char* what;
        json::Value value;
        std::string body;
        std::string expected;
    };
    // Each case changes one thing about a good download: the body, the key, the trusted comment or
    // the signature's encoding. "v:1" is shorter than the "version:" prefix and must be skipped
    // without ending the search for the version field.
    const Case cases[] = {
        { "signed for its version", manifest("0.3.0"), package, "ok " + package },
        { "legacy form", legacy, package, "ok " + package },
        { "signed for v0.3.0", manifest("0.3.0", "version:v0.3.0"), package, "ok " + package },
        { "tampered package", manifest("0.3.0"), package + " and more",
            "The update package does not match its signature." },
        { "another key", other_key, package, "The update was signed with another key than this build's update key." },
        { "signed for another version", manifest("0.3.0", "timestamp:1\tversion:0.3.1"), package,
            "The update was signed for version 0.3.1 but the update endpoint announced version 0.3.0. The endpoint "
            "response may "
            "have been tampered with to force installing a different release." },
        { "short fields are passed over", manifest("0.3.0", "v:1\tversion:0.3.0"), package, "ok " + package },
        { "no version field", manifest("0.3.0", "timestamp:1767225600\tfile:ampora.tar.gz"), package,
            "The update signature does not specify the version it was signed for, which `requireSignedVersion` "
            "requires. "
            "Re-sign and re-publish this release, or disable `requireSignedVersion`." },
        { "signature not base64", not_base64, package, "The update signature `%%%` is not valid base64." },
    };
    for (auto& c : cases)
        EXPECT_EQ(download_text(c.value, c.body), c.expected) << c.what;

    // The manifest of the last case is still being served, with its signature "%%%". check()
    // passes it on undecoded, and download() reports the 404 before it gets to the signature.
    server.answer("/ampora.tar.gz", { 404, "", "Not Found" });
    auto updater = Updater::create(settings());
    auto offer = updater->check();
    ASSERT_TRUE(offer && *offer);
    EXPECT_EQ(updater->download(**offer).error().message, "Download request failed with status: 404 Not Found");
    EXPECT_EQ(server.seen().back().headers["accept"], "application/octet-stream");
}

namespace {

// Gives each test a scratch root holding an old installation of two files. Tests then tell from
// the files' contents whether the swap took place, and from strays() whether anything was left
// beside it.
class InstallTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's folders.
    std::filesystem::path root
        = std::filesystem::temp_directory_path() / ("ampora-install-" + std::to_string(::getpid()));
    InstallTarget target { root / "Ampora", "ampora" };

    void SetUp() override
    {
        // Clears what an earlier, interrupted run with the same process id may have left.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(target.folder);
        std::ofstream(target.folder / "ampora") << "old program";
        // A file that no test package contains; it must vanish on install, which shows that the
        // folder is replaced and not merged into.
        std::ofstream(target.folder / "old-only") << "old";
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // A file that cannot be opened reads as an empty string, so comparing with expected text also
    // fails when the file is gone.
    std::string read(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Everything in the scratch root besides the installation folder.
    size_t strays()
    {
        // Adds one for each item that is not the installation folder; 0 means that neither
        // unpacked files nor the old installation remain in the root.
        size_t count = 0;
        for (auto& item : std::filesystem::directory_iterator(root))
            count += item.path() != target.folder;
        return count;
    }
};

// The third entry begins with "./" and has no entry for its "bin" folder. Unpacking must treat it
// as part of the same top-level folder and create "bin" itself.
std::vector<TarEntry> good_package()
{
    return {
        { "Ampora-0.3.0/", "", TarEntry::Kind::Folder, 0755 },
        { "Ampora-0.3.0/ampora", "new program", TarEntry::Kind::File, 0755 },
        { "./Ampora-0.3.0/bin/energy-provider", "sidecar", TarEntry::Kind::File, 0755 },
    };
}

}

TEST_F(InstallTest, APackageReplacesTheInstallationFolderWhole)
{
    auto installed = install_package(fakes::make_tar_gz(good_package()), target, {});
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ(read(target.folder / "ampora"), "new program");
    EXPECT_EQ(read(target.folder / "bin" / "energy-provider"), "sidecar");
    EXPECT_FALSE(std::filesystem::exists(target.folder / "old-only"));
    // The mode stored in the archive has to survive unpacking, or the new program could not be
    // started.
    EXPECT_NE(std::filesystem::status(target.folder / "ampora").permissions() & std::filesystem::perms::owner_exec,
        std::filesystem::perms::none);
    EXPECT_EQ(strays(), 0u);
}

TEST_F(InstallTest, HostileOrWrongArchivesChangeNothing)
{
    // Adds one entry to an otherwise good package, so a refusal can come only from that entry. It
    // is appended last, after good files have been unpacked, which makes the later strays() test
    // meaningful.
    auto with = [](TarEntry extra) {
        auto entries = good_package();
        entries.push_back(extra);
        return fakes::make_tar_gz(entries);
    };
    struct Case {
        const char* what;
        std::string archive;
        std::string expected;
    };
    // The last two cases need no hostile entry: the program must exist under the target's name and
    // be executable, and a mode of 0644 gives the same error as no program at all.
    const Case cases[] = {
        { "absolute entry", with({ "/tmp/ampora-evil", "x" }),
            "The update archive holds an entry with an absolute name: /tmp/ampora-evil" },
        { "entry leaving its folder", with({ "Ampora-0.3.0/../../evil", "x" }),
            "The update archive holds an entry that leads out of its folder: Ampora-0.3.0/../../evil" },
        { "symbolic link", with({ "Ampora-0.3.0/link", "", TarEntry::Kind::Symlink, 0777, "/etc/passwd" }),
            "The update archive holds a link, which an update may not contain: Ampora-0.3.0/link" },
        { "hard link", with({ "Ampora-0.3.0/hard", "", TarEntry::Kind::Hardlink, 0644, "Ampora-0.3.0/ampora" }),
            "The update archive holds a link, which an update may not contain: Ampora-0.3.0/hard" },
        { "two top-level folders", with({ "Other/file", "x" }),
            "The update archive must hold exactly one folder with the new installation." },
        { "no program", fakes::make_tar_gz({ { "Ampora-0.3.0/readme", "x" } }),
            "The update archive does not hold the program ampora." },
        { "program not executable", fakes::make_tar_gz({ { "Ampora-0.3.0/ampora", "x", TarEntry::Kind::File, 0644 } }),
            "The update archive does not hold the program ampora." },
    };
    // Besides the message, every refusal must leave the old program in place and no partly
    // unpacked folder in the root.
    for (auto& c : cases) {
        auto installed = install_package(c.archive, target, {});
        ASSERT_FALSE(installed) << c.what;
        EXPECT_EQ(installed.error().message, c.expected) << c.what;
        EXPECT_EQ(read(target.folder / "ampora"), "old program") << c.what;
        EXPECT_EQ(strays(), 0u) << c.what;
    }
    // The absolute entry must be refused, not written, so its path outside the scratch root is
    // looked at too.
    EXPECT_FALSE(std::filesystem::exists("/tmp/ampora-evil"));

    auto not_gzip = install_package("plain bytes", target, {});
    ASSERT_FALSE(not_gzip);
    EXPECT_EQ(not_gzip.error().message.rfind("The update package is not a gzip-compressed tar archive", 0), 0u)
        << not_gzip.error().message;
    // The limits are 5 bytes and 100 entries. The text "new program" alone is 11 bytes, so the
    // byte limit is the one exceeded.
    auto too_big = install_package(fakes::make_tar_gz(good_package()), target, { 5, 100 });
    EXPECT_EQ(too_big.error().message, "The update archive unpacks to more than 5 bytes.");
    EXPECT_EQ(read(target.folder / "ampora"), "old program");

    // This target is the machine's real folder, so the refusal has to come before anything is
    // exchanged.
    auto system = install_package(fakes::make_tar_gz(good_package()), { "/usr/bin", "ampora" }, {});
    EXPECT_EQ(system.error().message,
        "Ampora is installed in the system folder /usr/bin; update it with the system's package manager.");
}

// In a shared folder such as ".local/bin", swapping the whole folder would take the other programs
// away with the old one. The file "other-program" is what marks the folder as shared here.
TEST_F(InstallTest, AnInstallIntoAPrefixIsNotExchangedWithItsNeighbours)
{
    InstallTarget prefix_bin { root / ".local" / "bin", "ampora" };
    std::filesystem::create_directories(prefix_bin.folder);
    std::ofstream(prefix_bin.folder / "ampora") << "old program";
    std::ofstream(prefix_bin.folder / "other-program") << "someone else's";
    auto installed = install_package(fakes::make_tar_gz(good_package()), prefix_bin, {});
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message,
        "Ampora is installed in " + prefix_bin.folder.string()
            + " beside other programs; update it by installing the new version the way this one was installed.");
    EXPECT_EQ(read(prefix_bin.folder / "other-program"), "someone else's");
    EXPECT_EQ(read(prefix_bin.folder / "ampora"), "old program");
}

TEST_F(InstallTest, RestartStartsTheProgramNowInstalled)
{
    std::ofstream(target.folder / "ampora")
        << "#!/bin/sh\necho \"restarted $#\" > '" << (root / "marker").string() << "'\n";
    std::filesystem::permissions(target.folder / "ampora", std::filesystem::perms(0755));
    // restart_program() replaces the process on success, so it runs in a child and the parent
    // reads the outcome from the exit status and the marker. If it returns, _exit(127) ends the
    // child without running the test's cleanup, and the status test below fails.
    pid_t child = ::fork();
    if (child == 0) {
        (void)restart_program(target);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The count 0 shows that the program was started without arguments.
    EXPECT_EQ(read(root / "marker"), "restarted 0\n");

    // Here the call is expected to return. The child cannot report a test failure to the parent
    // directly, so it turns the message comparison into its exit status, 0 for a match.
    pid_t failing = ::fork();
    if (failing == 0)
        ::_exit(restart_program({ root / "nowhere", "ampora" }).message == "No such file or directory (os error 2)"
                ? 0
                : 1);
    ASSERT_EQ(::waitpid(failing, &status, 0), failing);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
