// Provider keys and device settings through the real program over the loopback transport.
#include "platform/keychain/keyring_test_session.h"
#include "platform/uuid/uuid.h"
#include "tests/support/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
namespace session = ampora::keychain::testing;
using ampora::testing::HttpReply;

namespace {

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program started headless with its standard output and error kept in files, so a test can
// search everything it ever printed.
class Program {
public:
    explicit Program(std::map<std::string, std::string> extra = {})
    {
        char pattern[] = "/tmp/ampora-keys-XXXXXX";
        m_home = ::mkdtemp(pattern);
        std::map<std::string, std::string> values;
        for (char** entry = environ; *entry; ++entry) {
            std::string text = *entry;
            if (auto equals = text.find('='); equals != std::string::npos)
                values[text.substr(0, equals)] = text.substr(equals + 1);
        }
        values["HOME"] = m_home.string();
        values["XDG_DATA_HOME"] = (m_home / "data").string();
        values["XDG_CACHE_HOME"] = (m_home / "cache").string();
        values["AMPORA_HEADLESS"] = "1";
        values["AMPORA_PORT"] = "0";
        for (auto& [name, value] : extra)
            values[name] = value;
        std::vector<std::string> texts;
        for (auto& [name, value] : values)
            texts.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& text : texts)
            envp.push_back(text.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, stdout_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, stderr_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const char* argv[] = { AMPORA_PROGRAM, nullptr };
        int spawned = posix_spawn(&m_pid, AMPORA_PROGRAM, &actions, nullptr, const_cast<char* const*>(argv), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            throw std::runtime_error("could not start the program");

        constexpr std::string_view prefix = "Ampora is running at http://127.0.0.1:";
        for (int attempt = 0; attempt < 200; ++attempt) {
            std::string out = read_file(stdout_path());
            if (auto end = out.find('\n'); end != std::string::npos) {
                std::string line = out.substr(0, end);
                if (!line.starts_with(prefix))
                    throw std::runtime_error("unexpected first line: " + line);
                auto rest = line.substr(prefix.size());
                m_port = static_cast<uint16_t>(std::stoi(rest.substr(0, rest.find('/'))));
                m_token = rest.substr(rest.find("#token=") + 7);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("the program printed no address");
    }

    ~Program()
    {
        stop();
        fs::remove_all(m_home);
    }

    HttpReply invoke(const std::string& command, const std::string& body = "{}")
    {
        HttpReply reply = ampora::testing::invoke(m_port, m_token, command, body);
        m_replies += reply.body + "\n";
        return reply;
    }

    // Everything the program printed and answered, and the environments of it and its children.
    std::string everything_seen() const
    {
        std::string seen = m_replies + read_file(stdout_path()) + read_file(stderr_path());
        for (auto& entry : fs::directory_iterator("/proc")) {
            std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::string stat = read_file(entry.path() / "stat");
            auto close = stat.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream fields(stat.substr(close + 2));
            std::string state;
            pid_t parent = 0;
            fields >> state >> parent;
            if (std::to_string(m_pid) == name || parent == m_pid)
                seen += read_file(entry.path() / "environ");
        }
        return seen;
    }

    int stop()
    {
        if (m_pid <= 0)
            return -1;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

    fs::path app_data() const { return m_home / "data" / "com.tarnell.ampora"; }
    const fs::path& home() const { return m_home; }

private:
    fs::path stdout_path() const { return m_home / "stdout.txt"; }
    fs::path stderr_path() const { return m_home / "stderr.txt"; }

    pid_t m_pid = -1;
    uint16_t m_port = 0;
    std::string m_token;
    fs::path m_home;
    std::string m_replies;
};

std::string canary()
{
    std::string id = ampora::Uuid::v4().to_string();
    return "CANARY-" + id.substr(0, 8) + id.substr(9, 4);
}

std::string row_json(std::string_view provider, bool saved, std::string_view storage)
{
    return "{\"provider\":\"" + std::string(provider) + "\",\"saved\":" + (saved ? "true" : "false")
        + ",\"storage\":" + std::string(storage) + ",\"environment\":false,\"storeAvailable\":true}";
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

        EXPECT_EQ(program.invoke("save_data_credential", R"({"provider":"openai","value":")" + openai_key + R"("})").body, "null");
        auto refused = program.invoke("save_data_credential", R"({"provider":"agsi","value":")" + openai_key + R"( x"})");
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.body, "Enter an API key of 1 to 4096 characters without spaces or control characters.");
        auto unknown = program.invoke("save_data_credential", R"({"provider":"OpenAI","value":"k"})");
        EXPECT_EQ(unknown.status, 400);
        EXPECT_TRUE(unknown.body.starts_with("invalid args `provider` for command `save_data_credential`: unknown variant `OpenAI`"))
            << unknown.body;
        EXPECT_NE(program.invoke("read_data_credentials").body.find(row_json("openai", true, "\"shared\"")), std::string::npos);

        // A key of the earlier single-item layout, stored outside the program; the value on stdin.
        FILE* pipe = ::popen("secret-tool store --label=legacy service com.tarnell.ampora.api-keys account FINGRID_API_KEY", "w");
        ASSERT_TRUE(pipe);
        std::fputs(legacy_key.c_str(), pipe);
        ASSERT_EQ(::pclose(pipe), 0);
        EXPECT_NE(program.invoke("read_data_credentials").body.find(row_json("fingrid", true, "\"legacy\"")), std::string::npos);
        EXPECT_EQ(program.invoke("group_data_credentials").body, "null");
        EXPECT_NE(program.invoke("read_data_credentials").body.find(row_json("fingrid", true, "\"shared\"")), std::string::npos);

        EXPECT_EQ(program.invoke("unlock_data_credentials").body, "null");
        EXPECT_EQ(program.invoke("forget_session_credentials").body, "null");

        // Locked: the unlock sentence, and nothing changes.
        ASSERT_TRUE(session::lock_default_collection());
        auto locked = program.invoke("save_data_credential", R"({"provider":"agsi","value":"other"})");
        EXPECT_EQ(locked.status, 400);
        EXPECT_EQ(locked.body, "Cannot inspect the grouped provider keys. Unlock Keychain and try again.");
        EXPECT_NE(program.invoke("read_data_credentials").body.find(
                      R"({"provider":"openai","saved":false,"storage":null,"environment":false,"storeAvailable":false})"),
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

        EXPECT_EQ(program.invoke("save_device_setting", R"({"key":"assetRows","value":40})").body, R"({"assetRows":40})");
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
                EXPECT_EQ(read_file(entry.path()).find(openai_key), std::string::npos) << entry.path();
            }
        }
    }
    clear_program_items();
}

TEST(CredentialsProgram, WithoutASecretServiceKeysAreNeitherSavedNorWrittenElsewhere)
{
    std::string key = canary();
    Program program(std::map<std::string, std::string> { { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ampora-test-bus" } });
    auto rows = program.invoke("read_data_credentials").body;
    EXPECT_NE(rows.find(R"({"provider":"agsi","saved":false,"storage":null,"environment":false,"storeAvailable":false})"),
        std::string::npos)
        << rows;
    auto saved = program.invoke("save_data_credential", R"({"provider":"agsi","value":")" + key + R"("})");
    EXPECT_EQ(saved.status, 400);
    EXPECT_EQ(saved.body, "Cannot inspect the grouped provider keys. Unlock Keychain and try again.");
    EXPECT_EQ(program.invoke("unlock_data_credentials").body,
        "Cannot inspect the grouped provider keys. Unlock Keychain and try again.");
    EXPECT_EQ(program.invoke("forget_session_credentials").body, "null");
    EXPECT_EQ(program.stop(), 0);
    EXPECT_EQ(program.everything_seen().find(key), std::string::npos);
    for (auto& entry : fs::recursive_directory_iterator(program.home())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(read_file(entry.path()).find(key), std::string::npos) << entry.path();
        }
    }
}
