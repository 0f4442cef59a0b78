// Provider keys and device settings through the real program over the loopback transport.
#include "tests/support/key_canary.h"
#include "tests/support/keyring_test_session.h"
#include "tests/support/running_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
namespace session = ampora::keychain::testing;
using ampora::testing::HttpReply;

namespace {

using ampora::testing::canary;
using ampora::testing::read_if_present;

// The program, with every reply kept, so a test can search everything it answered, printed and
// passed on in its environment.
class Program {
public:
    explicit Program(std::map<std::string, std::string> environment = {})
        : m_program(std::move(environment))
    {
    }

    HttpReply invoke(const std::string& command, const std::string& body = "{}")
    {
        HttpReply reply = m_program.invoke_text(command, body);
        m_replies += reply.body + "\n";
        return reply;
    }

    // The replies, standard output and error, and the environments of the program and its children.
    std::string everything_seen() const
    {
        std::string seen = m_replies + m_program.printed();
        pid_t pid = m_program.pid();
        if (pid <= 0)
            return seen;
        for (auto& entry : fs::directory_iterator("/proc")) {
            std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::string stat = read_if_present(entry.path() / "stat");
            auto close = stat.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream fields(stat.substr(close + 2));
            std::string state;
            pid_t parent = 0;
            fields >> state >> parent;
            if (std::to_string(pid) == name || parent == pid)
                seen += read_if_present(entry.path() / "environ");
        }
        return seen;
    }

    int stop() { return m_program.stop(); }
    fs::path app_data() const { return m_program.app_data(); }
    const fs::path& home() const { return m_program.home(); }

private:
    ampora::testing::RunningProgram m_program;
    std::string m_replies;
};

std::string row_json(std::string_view provider, bool saved, std::string_view storage)
{
    return "{\"provider\":\"" + std::string(provider) + "\",\"saved\":" + (saved ? "true" : "false") + ",\"storage\":"
        + std::string(storage) + ",\"environment\":false,\"storeAvailable\":true,\"storeProblem\":null}";
}

void clear_program_items()
{
    std::system("secret-tool clear service com.tarnell.ampora.api-keys account 'Ampora grouped provider keys v1' "
                ">/dev/null 2>&1");
    std::system("secret-tool clear service com.tarnell.ampora.api-keys account FINGRID_API_KEY >/dev/null 2>&1");
}

}

TEST(CredentialsProgram, KeysAndSettingsOverTheLoopbackTransportWithoutLeakingAKey)
{
    if (auto reason = session::skip_without_throwaway_keyring()) {
        GTEST_SKIP() << *reason;
    }
    session::KeyringTestLock lock(session::KeyringTestLock::Mode::Exclusive);
    clear_program_items();
    std::string openai_key = canary();
    std::string legacy_key = canary();
    {
        Program program;
        auto rows = program.invoke("read_data_credentials");
        ASSERT_EQ(rows.status, 200) << rows.body;
        EXPECT_NE(rows.body.find(row_json("openai", false, "null")), std::string::npos) << rows.body;

        EXPECT_EQ(
            program.invoke("save_data_credential", R"({"provider":"openai","value":")" + openai_key + R"("})").body,
            "null");
        auto refused
            = program.invoke("save_data_credential", R"({"provider":"agsi","value":")" + openai_key + R"( x"})");
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.body, "Enter an API key of 1 to 4096 characters without spaces or control characters.");
        auto unknown = program.invoke("save_data_credential", R"({"provider":"OpenAI","value":"k"})");
        EXPECT_EQ(unknown.status, 400);
        EXPECT_TRUE(unknown.body.starts_with(
            "invalid args `provider` for command `save_data_credential`: unknown variant `OpenAI`"))
            << unknown.body;
        EXPECT_NE(program.invoke("read_data_credentials").body.find(row_json("openai", true, "\"shared\"")),
            std::string::npos);

        // A key of the earlier single-item layout, stored outside the program; the value on stdin.
        FILE* pipe = ::popen(
            "secret-tool store --label=legacy service com.tarnell.ampora.api-keys account FINGRID_API_KEY", "w");
        ASSERT_TRUE(pipe);
        std::fputs(legacy_key.c_str(), pipe);
        ASSERT_EQ(::pclose(pipe), 0);
        EXPECT_NE(program.invoke("read_data_credentials").body.find(row_json("fingrid", true, "\"legacy\"")),
            std::string::npos);
        EXPECT_EQ(program.invoke("group_data_credentials").body, "null");
        EXPECT_NE(program.invoke("read_data_credentials").body.find(row_json("fingrid", true, "\"shared\"")),
            std::string::npos);

        EXPECT_EQ(program.invoke("unlock_data_credentials").body, "null");
        EXPECT_EQ(program.invoke("forget_session_credentials").body, "null");

        // Locked: the unlock sentence, and nothing changes.
        ASSERT_TRUE(session::lock_default_collection());
        auto locked = program.invoke("save_data_credential", R"({"provider":"agsi","value":"other"})");
        EXPECT_EQ(locked.status, 400);
        EXPECT_EQ(locked.body,
            "Cannot inspect the grouped provider keys. Unlock the default keyring in GNOME Keyring and try again.");
        EXPECT_NE(
            program.invoke("read_data_credentials")
                .body.find(
                    R"({"provider":"openai","saved":false,"storage":null,"environment":false,"storeAvailable":false,"storeProblem":"Cannot inspect the grouped provider keys. Unlock the default keyring in GNOME Keyring and try again."})"),
            std::string::npos);
        ASSERT_TRUE(session::unlock_default_collection());
        auto after = program.invoke("read_data_credentials").body;
        EXPECT_NE(after.find(row_json("openai", true, "\"shared\"")), std::string::npos) << after;
        EXPECT_NE(after.find(row_json("agsi", false, "null")), std::string::npos) << after;

        EXPECT_EQ(program.invoke("remove_data_credential", R"({"provider":"openai"})").body, "null");
        EXPECT_EQ(program.invoke("remove_data_credential", R"({"provider":"fingrid"})").body, "null");
        auto emptied = program.invoke("read_data_credentials").body;
        EXPECT_NE(emptied.find(row_json("openai", false, "null")), std::string::npos) << emptied;
        EXPECT_NE(emptied.find(row_json("fingrid", false, "null")), std::string::npos) << emptied;

        EXPECT_EQ(
            program.invoke("save_device_setting", R"({"key":"assetRows","value":40})").body, R"({"assetRows":40})");
        auto stale = program.invoke("save_device_setting", R"({"key":"assetRows","value":80,"expected":20})");
        EXPECT_EQ(stale.status, 400);
        EXPECT_EQ(stale.body, "Workspace settings changed. Review the latest settings and try again.");
        EXPECT_EQ(program.invoke("read_device_settings").body, R"({"assetRows":40})");
        EXPECT_TRUE(fs::is_directory(program.app_data() / ".provider-keys-lock"));

        std::string seen = program.everything_seen();
        EXPECT_EQ(program.stop(), 0);
        seen += program.everything_seen();
        EXPECT_EQ(seen.find(openai_key), std::string::npos);
        EXPECT_EQ(seen.find(legacy_key), std::string::npos);
        for (auto& entry : fs::recursive_directory_iterator(program.home())) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(read_if_present(entry.path()).find(openai_key), std::string::npos) << entry.path();
            }
        }
    }
    clear_program_items();
}

TEST(CredentialsProgram, WithoutASecretServiceKeysAreNeitherSavedNorWrittenElsewhere)
{
    std::string key = canary();
    Program program(std::map<std::string, std::string> {
        { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ampora-test-bus" } });
    auto rows = program.invoke("read_data_credentials").body;
    EXPECT_NE(
        rows.find(
            R"({"provider":"agsi","saved":false,"storage":null,"environment":false,"storeAvailable":false,"storeProblem":"Cannot inspect the grouped provider keys. No keyring service is running in this session. Start GNOME Keyring (or another Secret Service keyring) and try again."})"),
        std::string::npos)
        << rows;
    auto saved = program.invoke("save_data_credential", R"({"provider":"agsi","value":")" + key + R"("})");
    EXPECT_EQ(saved.status, 400);
    EXPECT_EQ(saved.body,
        "Cannot inspect the grouped provider keys. No keyring service is running in this session. Start GNOME Keyring "
        "(or another Secret Service "
        "keyring) and try again.");
    EXPECT_EQ(program.invoke("unlock_data_credentials").body,
        "Cannot inspect the grouped provider keys. No keyring service is running in this session. Start GNOME Keyring "
        "(or another Secret Service keyring) and try again.");
    EXPECT_EQ(program.invoke("forget_session_credentials").body, "null");
    EXPECT_EQ(program.stop(), 0);
    EXPECT_EQ(program.everything_seen().find(key), std::string::npos);
    for (auto& entry : fs::recursive_directory_iterator(program.home())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(read_if_present(entry.path()).find(key), std::string::npos) << entry.path();
        }
    }
}
