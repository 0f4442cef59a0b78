/*
 * Tests reading and verifying minisign files from two sides. The first tests make keys in the
 * process and compare the exact message for good, altered and malformed input; the last one runs
 * the real minisign tool in a temporary folder and verifies what it wrote. The check helper joins
 * reading and verifying into one string, so a case is just its input and the expected text.
 */
#include "platform/shell/update/minisign.h"

#include "platform/process/child_wait.h"
#include "platform/runtime/block_on.h"
#include "tests/fakes/minisign_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ampora::update::minisign;
using ampora::fakes::TestKey;

namespace {

// Returns "ok" or the message of the first step that failed, in the order key, signature file,
// verification. The expected texts in the tests therefore also show which step refused.
std::string check(const TestKey& key, const std::string& signature_file, std::string_view data)
{
    auto public_key = read_public_key(key.public_file());
    auto signature = read_signature(signature_file);
    if (!public_key)
        return public_key.error().message;
    if (!signature)
        return signature.error().message;
    auto verified = verify(*public_key, *signature, data);
    return verified ? "ok" : verified.error().message;
}

std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}

TEST(Minisign, EverySignatureCaseWithKeysMadeHere)
{
    auto key = TestKey::make();
    auto other = TestKey::make();
    std::string package = "the package bytes";
    std::string trusted = "timestamp:1767225600\tfile:ampora.tar.gz\tversion:0.3.0";
    auto good = key.sign(package, trusted);

    // Only the comment text changes, and the package signature stays valid. The failure must
    // therefore come from the second check in verify, the one over the signature and its comment.
    std::string forged_comment = good;
    forged_comment.replace(forged_comment.find("version:0.3.0"), 13, "version:0.3.1");

    struct Case {
        const char* what;
        std::string result;
        const char* expected;
    };
    // Each result is computed while the table is built. For "three lines" the search for a line
    // feed starts at the last character but one, which passes over a closing line feed and cuts
    // off the whole fourth line.
    const Case cases[] = {
        { "pre-hashed", check(key, good, package), "ok" },
        { "legacy", check(key, key.sign(package, trusted, Form::Legacy), package), "ok" },
        { "changed package", check(key, good, package + "!"), "The update package does not match its signature." },
        { "legacy, changed package", check(key, key.sign(package, trusted, Form::Legacy), "x"),
            "The update package does not match its signature." },
        { "another key", check(key, other.sign(package, trusted), package),
            "The update was signed with another key than this build's update key." },
        { "another key claiming our key id", check(key, key.impostor().sign(package, trusted), package),
            "The update package does not match its signature." },
        { "trusted comment changed after signing", check(key, forged_comment, package),
            "The trusted comment of the update signature does not match its signature." },
        { "three lines", check(key, good.substr(0, good.rfind('\n', good.size() - 2)), package),
            "The update signature is not a minisign signature." },
        { "not a signature", check(key, "hello\nworld\n", package),
            "The update signature is not a minisign signature." },
    };
    for (auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;

    auto read = read_signature(good);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->trusted_comment, trusted);
    EXPECT_EQ(read->form, Form::Prehashed);
}

TEST(Minisign, Base64OfWholeFiles)
{
    auto key = TestKey::make();
    auto file = ampora::text::decode_base64(key.pubkey_setting());
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, key.public_file());
    // Decoding is strict: a length that is not a multiple of four, a character outside the
    // alphabet, a line feed and a group made of padding alone are each refused.
    for (auto bad : { "abc", "ab!d", "YWJj\n", "YWJj====" })
        EXPECT_FALSE(ampora::text::decode_base64(bad)) << bad;
    // The label is right, but four characters with one pad decode to two bytes at most, not the 42
    // a key needs.
    EXPECT_FALSE(read_public_key("untrusted comment: x\nRWQ=\n"));
}

// The verifier must accept what the minisign tool itself writes, in both forms.
TEST(Minisign, AcceptsFilesWrittenByTheMinisignTool)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("minisign-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto minisign = ampora::process::find_program("minisign", std::getenv("PATH"));
    // A missing tool fails the test instead of skipping it, so the comparison with real files
    // can't drop out unnoticed.
    ASSERT_TRUE(minisign) << "minisign is not installed";
    // ASSERT_TRUE returns from the function it stands in, so the lambda must return void. A failed
    // run ends only the lambda, and the test body carries on.
    auto run = [&](std::vector<std::string> arguments) {
        ampora::process::Launch launch { *minisign, arguments, {}, ampora::process::Output::Discard,
            ampora::process::Output::Collect };
        auto finished = ampora::runtime::block_on(ampora::process::run_async(launch));
        ASSERT_TRUE(finished && finished->success()) << (finished ? finished->error_output : finished.error().message);
    };
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the tool reads them.
    std::ofstream(folder / "package.tar.gz") << "package from the tool";
    // -W makes a key without a password, so neither this run nor the signing runs stop to ask for
    // one.
    run({ "-G", "-W", "-f", "-p", (folder / "key.pub").string(), "-s", (folder / "key.sec").string() });
    run({ "-S", "-s", (folder / "key.sec").string(), "-m", (folder / "package.tar.gz").string(), "-x",
        (folder / "hashed.sig").string(), "-t", "version:0.3.0" });
    // -l asks for the legacy form; the run above it leaves the tool at its pre-hashed default.
    run({ "-S", "-l", "-s", (folder / "key.sec").string(), "-m", (folder / "package.tar.gz").string(), "-x",
        (folder / "legacy.sig").string(), "-t", "version:0.3.0" });

    auto key = read_public_key(slurp(folder / "key.pub"));
    ASSERT_TRUE(key) << key.error().message;
    for (auto [name, form] :
        { std::pair { "hashed.sig", Form::Prehashed }, std::pair { "legacy.sig", Form::Legacy } }) {
        auto signature = read_signature(slurp(folder / name));
        ASSERT_TRUE(signature) << signature.error().message;
        EXPECT_EQ(signature->form, form);
        EXPECT_EQ(signature->trusted_comment, "version:0.3.0");
        EXPECT_TRUE(verify(*key, *signature, "package from the tool")) << name;
        // The same signature must fail for other data, which shows that the success above depends
        // on the content.
        EXPECT_FALSE(verify(*key, *signature, "package from elsewhere")) << name;
    }
    std::filesystem::remove_all(folder);
}
