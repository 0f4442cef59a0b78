/*
 * Runs chat turns against small shell scripts that take the place of the agent programs. The
 * fixture writes a script into a temporary home, builds a request and settings, and blocks on
 * chat_turn. The files the script records show what the child was given, and the returned text or
 * error shows how its output was judged. One Turns registry and one id serve all turns a test
 * starts through the fixture, which is how a stop or a second start from the test's thread meets a
 * turn running on another.
 */
#include "agent/adapters/codex/project_isolation.h"
#include "agent/project/chat/chat_turn.h"

#include "platform/runtime/block_on.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <thread>

namespace quillon_lib::chat {
namespace {

namespace fs = std::filesystem;
using library::testing::read_file;
using library::testing::TempFolder;
using library::testing::write_program;

// A recognisable key that tests search for in environments, arguments and replies. Scripts print
// it back on purpose, so an answer has to show "[redacted]" in its place.
constexpr std::string_view canary = "sk-canary-0123456789abcdef";

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty: it would match at every step and the loop would never end.
std::string replace_all(std::string text, std::string_view from, std::string_view to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Polls every 20 ms and returns as soon as the condition holds, so the 30 seconds are spent in
// full only when a test is about to fail.
bool eventually(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(ChatChecks, RefuseBadModelsPromptsAndTurnIds)
{
    // 180 characters is the longest model name accepted; 181 is the first refused. A leading dash,
    // an empty name, a space and a non-ASCII letter are refused as well.
    EXPECT_TRUE(check_model(std::string(180, 'a')));
    EXPECT_TRUE(check_model("claude-sonnet_4.5:latest/x"));
    for (std::string bad : { std::string(181, 'a'), std::string("-model"), std::string(""), std::string("a b"),
             std::string("gpt\xc3\xa9") })
        EXPECT_EQ(check_model(bad).error().message, "Invalid model ID.") << bad;

    std::string refused = "The conversation is empty or exceeds the local runner\u2019s context limit.";
    // The limit is inclusive: 300,000 bytes pass and 300,001 do not. A prompt of nothing but
    // blanks counts as empty, and the ideographic space U+3000 is one of those blanks.
    EXPECT_TRUE(check_prompt(std::string(300'000, 'x')));
    EXPECT_EQ(check_prompt(std::string(300'001, 'x')).error().message, refused);
    EXPECT_EQ(check_prompt(" \n\t\u3000").error().message, refused);

    // Braced upper case, 32 bare digits and the URN form all parse to the same id. Braces around
    // digits without hyphens are refused, and two calls without an id give different ones.
    auto upper = turn_id("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}");
    ASSERT_TRUE(upper);
    EXPECT_EQ(*upper, *turn_id("6f9619ff8b86d011b42d00cf4fc964ff"));
    EXPECT_EQ(*upper, *turn_id("URN:UUID:6f9619ff-8b86-d011-b42d-00cf4fc964ff"));
    EXPECT_EQ(turn_id("{6f9619ff8b86d011b42d00cf4fc964ff}").error().message, "Invalid turn ID");
    EXPECT_EQ(turn_id("not-a-uuid").error().message, "Invalid turn ID");
    EXPECT_NE(*turn_id(std::nullopt), *turn_id(std::nullopt));
}

// A stand-in program in "<home>/.local/bin" that records its arguments, environment, standard
// input and working folder beside the test, then runs the scenario's body.
struct ChatTurn : ::testing::Test {
    // Must stay ahead of `home` and `record`, whose initialisers read its path; members are
    // initialised in the order they are declared.
    TempFolder temp;
    fs::path home = temp.path() / "home";
    fs::path record = temp.path() / "record";
    Turns turns;
    ampora::Uuid id = ampora::Uuid::v4();

    void SetUp() override { fs::create_directories(record); }

    // The recording comes before the body, so the files exist even when the body fails or is
    // killed. printf repeats its format for each argument, giving one line per argument, and an
    // empty argument shows up as a blank line.
    void program(Provider provider, const std::string& body)
    {
        std::string r = record.string();
        write_program(home / ".local/bin" / std::string(program_name(provider)),
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + r + "/argv'\nenv > '" + r + "/env'\npwd > '" + r + "/folder'\n"
                + body);
    }

    // Leaves the list of fixed folders empty, so that a program installed there on the test
    // machine is not picked up. The environment mixes values a child needs with ones the tests
    // look for afterwards, and PATH lets the scripts find cat, env and sleep.
    ChatSettings settings()
    {
        ChatSettings made;
        made.folders = { home, {} };
        made.environment = { { "HOME", home.string() }, { "PATH", "/usr/bin:/bin" }, { "LANG", "C.UTF-8" },
            { "OPENAI_API_KEY", "sk-host-openai" }, { "OPENAI_BASE_URL", "http://elsewhere" },
            { "UNRELATED_SECRET", "canary-host-secret" } };
        made.openai_api_base = "https://api.example.test/v1";
        return made;
    }

    ChatRequest request(Provider provider, std::string prompt = "Say hello.")
    {
        ChatRequest made;
        made.provider = provider;
        made.prompt = std::move(prompt);
        return made;
    }

    // Blocks the calling thread until the turn has ended, so tests that act on a running turn call
    // it through std::async.
    ampora::Result<std::string> run_turn(ChatRequest made, ChatSettings with)
    {
        return ampora::runtime::block_on(chat_turn(turns, id, std::move(made), std::move(with)));
    }
    ampora::Result<std::string> run_turn(ChatRequest made) { return run_turn(std::move(made), settings()); }

    // The recorded argument list with the turn's own folder written as "<folder>".
    std::string argv() const
    {
        auto folder = read_file(record / "folder");
        // pwd ends its line with a newline, which has to go before the path can match inside the
        // arguments.
        folder.pop_back();
        return replace_all(read_file(record / "argv"), folder, "<folder>");
    }

    // The setting that marks the turn's folder and those above it untrusted, as argv() writes it.
    std::string untrusted() const
    {
        auto folder = read_file(record / "folder");
        folder.pop_back();
        // Element 1 is the value that follows "-c" in the argument list. It depends on where the
        // temporary folder lies, so it is computed here and not spelled out.
        return replace_all(pellam_agent::codex::untrusted_project_args(folder).at(1), folder, "<folder>");
    }

    // The turn left no entry and no folder behind.
    void expect_gone()
    {
        // signal_stop answers false when no turn is registered under the id. The folder can be
        // checked only if the script got far enough to record it.
        EXPECT_FALSE(turns.signal_stop(id));
        if (fs::exists(record / "folder")) {
            auto folder = read_file(record / "folder");
            folder.pop_back();
            EXPECT_FALSE(fs::exists(folder)) << folder;
        }
    }
};

TEST_F(ChatTurn, CodexGetsItsArgumentsTheKeyInItsOwnVariableAndAnswersTheReplyFile)
{
    // The script drops arguments until "-o" comes first, which makes "$2" the path of the reply
    // file. Its reply contains the key it was given, so the expected text proves both delivery and
    // redaction.
    program(Provider::Codex,
        "cat > '" + record.string()
            + "/stdin'\n"
              "while [ \"$1\" != -o ]; do shift; done\n"
              "printf 'Hello, key %s.' \"$AMPORA_OPENAI_API_KEY\" > \"$2\"\n");
    auto made = request(Provider::Codex);
    made.model = "gpt-5.1";
    made.images = { "png-0", "png-1" };
    made.key = ampora::keychain::Secret(canary);
    auto reply = run_turn(std::move(made));
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(*reply, "Hello, key [redacted].");
    EXPECT_EQ(argv(),
        "--ask-for-approval\nnever\nexec\n--ignore-user-config\n--ephemeral\n--skip-git-repo-check\n--sandbox\n"
        "read-only\n--disable\nshell_tool\n--disable\nunified_exec\n--disable\napps\n--disable\nplugins\n-c\n"
        "web_search=\"disabled\"\n-c\nproject_root_markers=[]\n--color\nnever\n-c\n"
            + untrusted()
            + "\n-c\nmodel_provider=\"ampora\"\n-c\n"
              "model_providers.ampora={name=\"OpenAI\",base_url=\"https://api.example.test/v1\",env_key=\"AMPORA_"
              "OPENAI_API_KEY\",wire_api=\"responses\"}\n-c\nshell_environment_policy.exclude=[\"AMPORA_OPENAI_API_"
              "KEY\","
              "\"OPENAI_API_KEY\",\"CODEX_API_KEY\"]\n--model\ngpt-5.1\n--image\n<folder>/screenshot-0.png\n--image\n"
              "<folder>/screenshot-1.png\n-o\n<folder>/reply.txt\n-\n");
    EXPECT_EQ(read_file(record / "stdin"), "Say hello.");
    auto environment = read_file(record / "env");
    EXPECT_NE(environment.find("AMPORA_OPENAI_API_KEY=" + std::string(canary)), std::string::npos);
    // The first name includes "sk-host" because "OPENAI_API_KEY=" alone would also match the tail
    // of "AMPORA_OPENAI_API_KEY=", which is meant to be there.
    for (std::string_view gone : { "OPENAI_API_KEY=sk-host", "OPENAI_BASE_URL", "canary-host-secret" })
        EXPECT_EQ(environment.find(gone), std::string::npos) << gone;
    expect_gone();
}

// Without a saved key the provider and exclusion settings are absent from the arguments, and the
// host's own OPENAI_API_KEY does reach the program. The newline that echo writes stays in the
// reply, so replies are not trimmed.
TEST_F(ChatTurn, CodexWithoutKeyOrModelKeepsTheShortArgumentList)
{
    program(Provider::Codex, "while [ \"$1\" != -o ]; do shift; done\necho 'Plain reply' > \"$2\"\n");
    auto reply = run_turn(request(Provider::Codex));
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(*reply, "Plain reply\n");
    EXPECT_EQ(argv(),
        "--ask-for-approval\nnever\nexec\n--ignore-user-config\n--ephemeral\n--skip-git-repo-check\n--sandbox\n"
        "read-only\n--disable\nshell_tool\n--disable\nunified_exec\n--disable\napps\n--disable\nplugins\n-c\n"
        "web_search=\"disabled\"\n-c\nproject_root_markers=[]\n--color\nnever\n-c\n"
            + untrusted() + "\n-o\n<folder>/reply.txt\n-\n");
    EXPECT_NE(read_file(record / "env").find("OPENAI_API_KEY=sk-host-openai"), std::string::npos);
}

TEST_F(ChatTurn, ClaudeReadsItsKeyFromTheSocketAndAnswersTheResultText)
{
    // The script first drains standard input, then reads the key from descriptor 3, the number
    // announced in its environment. The key itself must appear neither there nor in the arguments.
    program(Provider::Claude,
        "cat > '" + record.string()
            + "/stdin'\n"
              "read key <&3\n"
              "printf '{\"type\":\"result\",\"result\":\"Hi (%s)\",\"is_error\":false}' \"$key\"\n");
    auto made = request(Provider::Claude);
    made.model = "claude-sonnet-4-5";
    made.key = ampora::keychain::Secret(canary);
    auto reply = run_turn(std::move(made));
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(*reply, "Hi ([redacted])");
    // The blank line after "--tools" is an empty argument, which names no tools.
    EXPECT_EQ(argv(),
        "--setting-sources=\n--model=claude-sonnet-4-5\n--print\n--output-format\njson\n--tools\n\n"
        "--strict-mcp-config\n--mcp-config\n{\"mcpServers\":{}}\n--settings\n{\"disableAllHooks\":true}\n"
        "--disable-slash-commands\n--permission-mode\ndontAsk\n--no-session-persistence\n");
    EXPECT_EQ(read_file(record / "stdin"), "Say hello.");
    auto environment = read_file(record / "env");
    EXPECT_NE(environment.find("CLAUDE_CODE_API_KEY_FILE_DESCRIPTOR=3"), std::string::npos);
    EXPECT_EQ(environment.find(canary), std::string::npos);
    EXPECT_EQ(argv().find(canary), std::string::npos);
    expect_gone();
}

TEST_F(ChatTurn, ClaudeWithScreenshotsStreamsAndTakesTheLastResultLine)
{
    // Of the four lines, the system one and the one that is not JSON are passed over, and the
    // later of the two results wins: "Seen it." and not "first".
    program(Provider::Claude,
        "cat > '" + record.string()
            + "/stdin'\n"
              "echo '{\"type\":\"system\"}'\necho '{\"type\":\"result\",\"result\":\"first\"}'\n"
              "echo '{\"type\":\"result\",\"result\":\"Seen it.\"}'\necho 'not json'\n");
    auto made = request(Provider::Claude, "What is shown?");
    // The bytes are 89 50 4E 47. Base64 turns these four into eight characters, two of them
    // padding: "iVBORw==", as the recorded input below shows.
    made.images = { std::string("\x89PNG", 4) };
    auto reply = run_turn(std::move(made));
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(*reply, "Seen it.");
    EXPECT_EQ(argv(),
        "--input-format\nstream-json\n--verbose\n--print\n--output-format\nstream-json\n--tools\n\n"
        "--strict-mcp-config\n--mcp-config\n{\"mcpServers\":{}}\n--settings\n{\"disableAllHooks\":true}\n"
        "--disable-slash-commands\n--permission-mode\ndontAsk\n--no-session-persistence\n");
    EXPECT_EQ(read_file(record / "stdin"),
        R"({"message":{"content":[{"text":"What is shown?","type":"text"},{"source":{"data":"iVBORw==","media_type":"image/png","type":"base64"},"type":"image"}],"role":"user"},"type":"user"})"
        "\n");
}

TEST_F(ChatTurn, FailuresGiveTheirSentences)
{
    struct Case {
        Provider provider;
        std::string body;
        std::string error;
    };
    std::string long_error(1000, 'e');
    // The first case has two error lines on standard error, and the later one is quoted, not the
    // "done" after it. When no line mentions an error, the sentence ends after "sign-in. ". A
    // reported error of 1,000 characters is cut to 400. Codex exiting with 0 but leaving no reply
    // file gives the system's file error.
    std::vector<Case> cases {
        { Provider::Claude,
            "echo 'starting' >&2\necho 'Error: first' >&2\necho 'API error: key " + std::string(canary)
                + " refused\\r' >&2\necho done >&2\nexit 1\n",
            "claude exited with exit status 1. Check CLI sign-in. API error: key [redacted] refused" },
        { Provider::Claude, "echo 'all fine' >&2\nexit 2\n", "claude exited with exit status 2. Check CLI sign-in. " },
        { Provider::Claude, "echo 'no json'\n", "Claude returned an unreadable response" },
        { Provider::Claude, "echo '{\"result\":7}'\n", "Claude returned no response text" },
        { Provider::Claude, "echo '{\"result\":\"" + long_error + "\",\"is_error\":true}'\n", std::string(400, 'e') },
        { Provider::Claude, "echo '{\"result\":\"   \"}'\n", "The local CLI returned an empty reply." },
        { Provider::Codex, "exit 0\n", "No such file or directory (os error 2)" },
        { Provider::Codex, "kill -9 $$\n", "codex exited with signal 9. Check CLI sign-in. " },
    };
    // Each turn reuses the same id, so the loop also depends on the previous turn having removed
    // its entry.
    for (const auto& scenario : cases) {
        program(scenario.provider, scenario.body);
        auto made = request(scenario.provider);
        made.key = ampora::keychain::Secret(canary);
        auto reply = run_turn(std::move(made));
        ASSERT_FALSE(reply) << scenario.body;
        EXPECT_EQ(reply.error().message, scenario.error) << scenario.body;
        expect_gone();
    }
}

TEST_F(ChatTurn, AChildThatLeavesItsInputUnreadIsJudgedByItsExit)
{
    program(Provider::Codex, "echo 'fatal error: not signed in' >&2\nexit 3\n");
    // 300,000 bytes are more than a Linux pipe holds by default (64 KiB), so they cannot all be
    // handed over to a program that never reads. The unfinished write must not hide exit status 3
    // and its error line.
    auto reply = run_turn(request(Provider::Codex, std::string(300'000, 'p')));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "codex exited with exit status 3. Check CLI sign-in. fatal error: not signed in");
}

TEST_F(ChatTurn, OutputPastTheCapEndsTheTurnWithASentence)
{
    // The sleep keeps the program alive after the overflow, so it is not its own exit that ends
    // the output. The sentence is fixed text: it says 16 MiB even though the limit here is 4096
    // bytes.
    program(Provider::Claude, "head -c 100000 /dev/zero\nsleep 30\n");
    auto with = settings();
    with.stream_limit = 4096;
    auto reply = run_turn(request(Provider::Claude), std::move(with));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "The local CLI wrote more than 16 MiB.");
    expect_gone();
}

TEST_F(ChatTurn, AStopKillsTheWholeGroupAndASecondTurnOfThatIdIsRefused)
{
    std::string pid_file = (record / "grandchild").string();
    // "$!" is the background sleep, a grandchild of the test. Its end shows that the stop reached
    // the whole process group and not just the shell.
    program(Provider::Codex, "sleep 300 &\necho $! > '" + pid_file + "'\nwait\n");
    auto first = std::async(std::launch::async, [&] { return run_turn(request(Provider::Codex)); });
    // The shell creates the file before echo fills it, so existence alone is not enough; the size
    // must be above zero before the pid is read.
    ASSERT_TRUE(eventually([&] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; }));
    auto again = run_turn(request(Provider::Codex));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "Turn already running");

    // True here also shows that the refused second turn did not remove the first one's entry.
    EXPECT_TRUE(turns.signal_stop(id));
    auto reply = first.get();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "Turn stopped.");
    pid_t grandchild = std::stoi(read_file(pid_file));
    // Signal 0 delivers nothing and only tests whether the process exists. This is polled because
    // a killed orphan keeps its pid until it has been reaped.
    EXPECT_TRUE(eventually([&] { return ::kill(grandchild, 0) != 0; }));
    expect_gone();

    // The id is free again once the turn has ended.
    program(Provider::Codex, "while [ \"$1\" != -o ]; do shift; done\necho again > \"$2\"\n");
    EXPECT_EQ(run_turn(request(Provider::Codex)).value(), "again\n");
}

TEST_F(ChatTurn, AStopBeforeTheStartStartsNothing)
{
    program(Provider::Codex, "exit 0\n");
    // Calls run directly with a Turn of its own, because the stop has to be set before the start.
    // Recording is the script's first act, so a missing "argv" means it never ran.
    Turns::Turn turn;
    turn.stop.set(true);
    auto reply = ampora::runtime::block_on(run(turn, request(Provider::Codex), settings()));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "Turn stopped.");
    EXPECT_FALSE(fs::exists(record / "argv"));
}

TEST_F(ChatTurn, TheTimeLimitOnTheTurnsClockKillsTheProgram)
{
    std::string pid_file = (record / "grandchild").string();
    program(Provider::Claude, "sleep 300 &\necho $! > '" + pid_file + "'\nwait\n");
    // The settings keep only this clock's address, so it must outlive the turn. Declared before
    // `pending`, it does: that future's destructor waits for the turn to end.
    ampora::ManualClock clock;
    auto with = settings();
    with.clock = &clock;
    // The clock is read once per tick, so a short tick lets the turn notice the jump soon after
    // the advance.
    with.tick = std::chrono::milliseconds(10);
    auto pending = std::async(std::launch::async, [&] { return run_turn(request(Provider::Claude), std::move(with)); });
    ASSERT_TRUE(eventually([&] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; }));
    // Real time passing does not count; the turn's clock does.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // Exactly the default time limit, so reaching it is enough.
    clock.advance(std::chrono::seconds(240));
    auto reply = pending.get();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "The local CLI timed out. Check its session before sending again.");
    pid_t grandchild = std::stoi(read_file(pid_file));
    EXPECT_TRUE(eventually([&] { return ::kill(grandchild, 0) != 0; }));
    expect_gone();
}

TEST_F(ChatTurn, AMissingProgramCannotBeLaunched)
{
    // No script was written, so the lookup falls back to the bare name, which the PATH in
    // settings() does not hold. No folder was recorded either, so expect_gone() checks only the
    // entry.
    auto reply = run_turn(request(Provider::Codex));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "Could not launch codex: No such file or directory (os error 2)");
    expect_gone();
}

}
}
