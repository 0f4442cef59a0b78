// The Codex account commands through the running program, with the stand-in codex in its home
// folder and a stand-in xdg-open first on its PATH.
#include "tests/support/running_program.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <thread>

using ampora::testing::RunningProgram;
using namespace std::chrono_literals;
using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;
using quillon_lib::library::testing::write_program;
namespace fs = std::filesystem;

TEST(CodexAccountProgram, SignsInThroughTheBrowserAndOut)
{
    TempFolder temp;
    fs::path shell = temp.path() / "login-shell";
    write_program(shell, "#!/bin/sh\nshift\nexec /bin/sh -c \"$1\"\n");
    fs::path opened = temp.path() / "opened";
    write_program(temp.path() / "bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + "'\n");
    RunningProgram program(
        { { "SHELL", shell.string() }, { "PATH", (temp.path() / "bin").string() + ":/usr/bin:/bin" } });
    fs::path codex = program.home() / ".local/bin/codex";
    fs::create_directories(codex.parent_path());
    fs::create_symlink(AMPORA_AGENT_PROGRAM, codex);
    write_file(codex.string() + ".version", "codex-cli 0.172.3");
    int starts = 0;
    auto scenario = [&](const std::vector<std::string>& lines) {
        std::string text = "expect 10000\n";
        text += R"j(say {"id":1,"result":{"userAgent":"pellam-test/0.172.3 (Linux)"}})j";
        text += "\nexpect 10000\nexpect 10000\n";
        for (const auto& line : lines)
            text += line + "\n";
        write_file(codex.string() + ".scenario." + std::to_string(++starts), text);
    };
    auto account = [&](const std::string& reported) {
        scenario({ R"(say {"id":101,"result":{"account":)" + reported + "}}", "drain" });
        auto reply = program.invoke("project_codex_account");
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.body;
    };
    const std::string signed_in = R"({"type":"chatgpt","email":"ada@example.test","planType":"plus"})";

    EXPECT_EQ(account("null"),
        R"({"signedIn":false,"kind":null,"email":null,"plan":null,"signingIn":false,"signInError":null})");

    scenario({ R"(say {"id":101,"result":{"authUrl":"https://auth.example.test/sign-in","loginId":"l-1"}})",
        "sleep 3000", R"(say {"method":"account/login/completed","params":{"success":true}})", "drain" });
    auto sign_in = program.invoke("project_codex_sign_in");
    EXPECT_EQ(sign_in.status, 200) << sign_in.body;
    EXPECT_EQ(sign_in.body, "null");
    EXPECT_EQ(read_file(opened), "https://auth.example.test/sign-in");
    EXPECT_EQ(account(signed_in),
        R"({"signedIn":true,"kind":"chatgpt","email":"ada@example.test","plan":"plus","signingIn":true,"signInError":null})");
    std::string after;
    for (int i = 0; i < 40; ++i) {
        after = account(signed_in);
        if (after.find(R"("signingIn":false)") != std::string::npos)
            break;
        std::this_thread::sleep_for(250ms);
    }
    EXPECT_EQ(after,
        R"({"signedIn":true,"kind":"chatgpt","email":"ada@example.test","plan":"plus","signingIn":false,"signInError":null})");

    scenario({ R"(say {"id":101,"result":{}})", "drain" });
    auto sign_out = program.invoke("project_codex_sign_out");
    EXPECT_EQ(sign_out.status, 200) << sign_out.body;
    EXPECT_EQ(sign_out.body, "null");
}
