// Starting a one-shot chat program, racing it against a stop and the time limit, and reading its reply.
#include "agent/project/chat/chat_turn.h"

#include "agent/adapters/claude/stream_lines.h"
#include "agent/adapters/codex/codex_setup.h"
#include "agent/adapters/codex/project_isolation.h"
#include "agent/host/credential_redactor.h"
#include "agent/programs/child_env.h"
#include "platform/fs/private_temp.h"
#include "platform/json/json.h"
#include "platform/runtime/runtime.h"
#include "platform/text/base64.h"
#include "platform/text/text_fold.h"
#include "platform/text/utf8.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

namespace quillon_lib::chat {

namespace {

namespace asio = boost::asio;
namespace process = pellam_agent::process;
using ampora::process::PipedOutput;

// Sends one prompt to a command-line program in a private temporary folder and returns the reply
// with credentials redacted. chat_turn claims the turn's id in the shared Turns and then awaits
// run, which builds arguments and input through chat_launch, prepares the environment, starts the
// program and waits for its end, a stop or the time limit. Claude's reply comes from standard
// output, Codex's from a file in the folder. Neither chat_turn nor run checks the model or the
// prompt, so check_model and check_prompt belong before them.
constexpr size_t longest_prompt = 300'000;
constexpr size_t longest_model = 180;

std::string os_text(int code) { return ampora::os_error(code).message; }

// The first `count` characters of valid UTF-8 text.
std::string first_characters(std::string_view text, size_t count)
{
    size_t seen = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls
        // only where a new character begins. With count 2, "aéb" is cut at byte 3 and gives "aé".
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            continue;
        // Compares before counting, so text of exactly `count` characters is returned whole.
        if (seen++ == count)
            return std::string(text.substr(0, at));
    }
    return std::string(text);
}

// The last line of standard error that mentions an error, cut short.
std::string error_detail(std::string_view error_output, const process::CredentialRedactor& redactor)
{
    // Redacts before the text is split and cut: a secret cut in half would no longer match. `rest`
    // and `line` are views into this string, so it has to stay unchanged during the loop.
    std::string text = redactor.text(ampora::utf8::lossy(error_output));
    std::string_view rest = text;
    std::string detail;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // Each match replaces the one before, which leaves the last. Without a match the detail
        // stays empty.
        if (ampora::text::lower_case(line).find("error") != std::string::npos)
            detail = first_characters(line, 280);
    }
    return detail;
}

// The final result object among stream-json lines, read from the last line back.
std::optional<ampora::json::Value> last_result(std::string_view output)
{
    std::vector<std::string_view> lines;
    while (!output.empty()) {
        size_t end = output.find('\n');
        // Without a line end the rest of the output is the last line. The views point into the
        // caller's text, and a final line end adds no empty line.
        lines.push_back(output.substr(0, end));
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    }
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        auto value = ampora::json::read(*line);
        // Lines that are not JSON, not objects or of another type are passed over, so progress
        // lines around the result do no harm.
        if (value && value->is_object() && value->contains("type") && (*value)["type"].is_string()
            && (*value)["type"].get<std::string>() == "result")
            return std::move(*value);
    }
    return std::nullopt;
}

ampora::Result<std::string> claude_reply(
    std::string_view output, bool streamed, const process::CredentialRedactor& redactor)
{
    std::string text = ampora::utf8::lossy(output);
    std::optional<ampora::json::Value> value;
    // Streamed output is one JSON value per line and needs a search; otherwise the whole output is
    // a single value.
    if (streamed) {
        value = last_result(text);
        if (!value)
            return ampora::fail("Claude returned no final result.");
    } else {
        auto parsed = ampora::json::read(text);
        if (!parsed)
            return ampora::fail("Claude returned an unreadable response");
        value = std::move(*parsed);
    }
    if (!value->is_object() || !value->contains("result") || !(*value)["result"].is_string())
        return ampora::fail("Claude returned no response text");
    std::string reply = (*value)["result"].get<std::string>();
    // A missing or non-boolean is_error counts as success. An error's text is redacted here,
    // before the cut to 400 characters, because run redacts only successful replies.
    if (value->contains("is_error") && (*value)["is_error"].is_boolean() && (*value)["is_error"].get<bool>())
        return ampora::fail(first_characters(redactor.text(reply), 400));
    return reply;
}

// Has no time limit of its own. It ends when the value becomes true or when the race in run
// cancels it.
asio::awaitable<void> until_true(ampora::runtime::WatchValue<bool>& value)
{
    co_await value.wait_until([](bool set) { return set; }, std::nullopt);
}

// Sleeps at most one tick at a time and reads the clock again, so a clock that does not follow
// real time is noticed within a tick. With 250 ms left and a tick of 100 ms, it waits 100, 100 and
// about 50 ms.
asio::awaitable<void> until_deadline(
    const ampora::Clock& clock, std::chrono::steady_clock::time_point deadline, std::chrono::nanoseconds tick)
{
    asio::steady_timer timer(ampora::runtime::context());
    while (clock.steady_now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - clock.steady_now());
        timer.expires_after(std::min(left, tick));
        co_await timer.async_wait(asio::use_awaitable);
    }
}

constexpr std::string_view stopped_text = "Turn stopped.";
constexpr std::string_view timed_out_text = "The local CLI timed out. Check its session before sending again.";

}

// A leading "-" is refused because Codex gets the model as an argument of its own, where it could
// be read as an option. The ranges are spelled out so that the locale plays no part.
ampora::Result<void> check_model(std::string_view model)
{
    auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
            || c == ':' || c == '/' || c == '-';
    };
    if (model.empty() || model.size() > longest_model || model.front() == '-'
        || !std::all_of(model.begin(), model.end(), allowed))
        return ampora::fail("Invalid model ID.", ampora::ErrorKind::InvalidInput);
    return {};
}

ampora::Result<void> check_prompt(std::string_view prompt)
{
    // A prompt of nothing but white space counts as empty. The limit is in bytes, not characters:
    // 300,000 pass and 300,001 do not.
    if (ampora::text::trim_white_space(prompt).empty() || prompt.size() > longest_prompt)
        return ampora::fail("The conversation is empty or exceeds the local runner\u2019s context limit.",
            ampora::ErrorKind::InvalidInput);
    return {};
}

// Without a given id a random one is made. A given id that does not parse is an error and is not
// replaced by a new one.
ampora::Result<ampora::Uuid> turn_id(const std::optional<std::string>& given)
{
    if (!given)
        return ampora::Uuid::v4();
    return parse_turn_id(*given);
}

// Takes only the API base from the host here; the other settings keep the defaults of their type.
ChatSettings ChatSettings::from_host()
{
    ChatSettings settings;
    settings.openai_api_base = pellam_agent::codex::openai_api_base();
    return settings;
}

// Builds only the command line and the standard input and writes no files. The image and reply
// paths it names are relied on by run, so the file names must match on both sides. The key itself
// is not passed in, only whether there is one, which keeps it off the command line.
ChatLaunch chat_launch(
    const ChatRequest& request, const std::filesystem::path& folder, bool with_key, std::string_view openai_api_base)
{
    ChatLaunch launch;
    auto& arguments = launch.arguments;
    if (request.provider == Provider::Codex) {
        // The sandbox is read-only, the shell tools are disabled and approvals are never asked
        // for, since nobody could answer them during a one-shot run.
        arguments = { "--ask-for-approval", "never", "exec", "--ignore-user-config", "--ephemeral",
            "--skip-git-repo-check", "--sandbox", "read-only", "--disable", "shell_tool", "--disable", "unified_exec",
            "--disable", "apps", "--disable", "plugins", "-c", R"(web_search="disabled")", "-c",
            "project_root_markers=[]", "--color", "never" };
        for (auto& argument : pellam_agent::codex::untrusted_project_args(folder))
            arguments.push_back(std::move(argument));
        if (with_key) {
            // The provider entry names the variable that holds the key, and run sets a variable of
            // exactly that name. The last option keeps the key variables out of the environment of
            // commands Codex starts.
            arguments.insert(arguments.end(),
                { "-c", R"(model_provider="ampora")", "-c",
                    R"(model_providers.ampora={name="OpenAI",base_url=")" + std::string(openai_api_base)
                        + R"(",env_key="AMPORA_OPENAI_API_KEY",wire_api="responses"})",
                    "-c",
                    R"(shell_environment_policy.exclude=["AMPORA_OPENAI_API_KEY","OPENAI_API_KEY","CODEX_API_KEY"])" });
        }
        if (request.model)
            arguments.insert(arguments.end(), { "--model", *request.model });
        for (size_t index = 0; index < request.images.size(); ++index)
            arguments.insert(
                arguments.end(), { "--image", (folder / ("screenshot-" + std::to_string(index) + ".png")).string() });
        // The "-" makes Codex read the prompt from standard input, and -o has it write its final
        // message to the file that run reads afterwards.
        arguments.insert(arguments.end(), { "-o", (folder / "reply.txt").string(), "-" });
        launch.input = request.prompt;
        return launch;
    }
    if (with_key)
        arguments.push_back("--setting-sources=");
    if (request.model)
        arguments.push_back("--model=" + *request.model);
    bool streamed = !request.images.empty();
    if (streamed) {
        // Images travel inside a JSON message, so they need the stream-json input form. The output
        // form changes with it, and run uses the same test on the images to choose how to read the
        // reply.
        arguments.insert(arguments.end(), { "--input-format", "stream-json", "--verbose" });
        std::vector<std::string> encoded;
        for (const auto& image : request.images)
            encoded.push_back(ampora::text::encode_base64(image));
        // The line end completes the single message line.
        launch.input = pellam_agent::claude::user_message(request.prompt, encoded) + "\n";
    } else {
        launch.input = request.prompt;
    }
    arguments.insert(arguments.end(),
        { "--print", "--output-format", streamed ? "stream-json" : "json", "--tools", "", "--strict-mcp-config",
            "--mcp-config", R"({"mcpServers":{}})", "--settings", R"({"disableAllHooks":true})",
            "--disable-slash-commands", "--permission-mode", "dontAsk", "--no-session-persistence" });
    return launch;
}

// The request is taken by value so that its key can be dropped on the way. The turn is only
// referenced and must outlive this coroutine, which chat_turn ensures. The temporary folder lives
// until the coroutine ends, so the reply file can still be read after the program is gone.
asio::awaitable<ampora::Result<std::string>> run(Turns::Turn& turn, ChatRequest request, ChatSettings settings)
{
    std::string name(program_name(request.provider));
    auto folder = ampora::fs::PrivateTempFolder::create();
    if (!folder)
        co_return ampora::fail(folder.error().message);
    auto launch = chat_launch(request, folder->path(), request.key.has_value(), settings.openai_api_base);

    process::Command command(executable(request.provider, settings.folders), launch.arguments);
    // An empty environment in the settings stands for the host's own.
    auto host = settings.environment.empty() ? process::host_environment() : settings.environment;
    // Comes before the key handling, so that the changes made for the key have the last word.
    process::configure_text_cli(command, harness(request.provider), host);
    if (request.provider == Provider::Codex) {
        if (request.key) {
            // Keys and a base address taken from the host's environment must not compete with the
            // key of this request.
            for (std::string_view variable : { "OPENAI_API_KEY", "CODEX_API_KEY", "OPENAI_BASE_URL" })
                command.remove_env(variable);
            command.set_env("AMPORA_OPENAI_API_KEY", request.key->view());
        }
        // The names repeat those in chat_launch, where the arguments already point at these files.
        for (size_t index = 0; index < request.images.size(); ++index) {
            auto path = folder->path() / ("screenshot-" + std::to_string(index) + ".png");
            if (auto written = ampora::fs::write_new_file(path, request.images[index]); !written)
                co_return ampora::fail(written.error().message);
        }
    } else if (request.key) {
        if (auto handed = process::use_anthropic_key(command, request.key->view()); !handed)
            co_return ampora::fail(handed.error().message);
    }

    std::vector<std::string> environment;
    // Copied after the last change to the command's environment. A variable set later would reach
    // neither the program nor the redactor.
    for (const auto& [variable, value] : command.environment())
        environment.push_back(variable + "=" + value);
    std::vector<std::string> extras;
    // Names the key to the redactor outright, so hiding it does not depend on a variable that
    // carries it.
    if (request.key)
        extras.emplace_back(request.key->view());
    process::CredentialRedactor redactor(environment, extras);
    extras.clear();
    // From here on the request holds no key, so later code cannot use it to ask whether one was
    // given.
    request.key.reset();

    // A stop that came before the start ends the turn without one.
    if (turn.stop.get())
        co_return ampora::fail(std::string(stopped_text));
    auto program = resolved_program(command);
    if (!program)
        co_return ampora::fail("Could not launch " + name + ": " + os_text(ENOENT));
    ampora::process::StreamLaunch stream;
    stream.program = *program;
    stream.arguments = command.arguments();
    stream.environment = std::move(environment);
    stream.working_folder = folder->path();
    // The descriptors are moved into the launch together with the numbers they go with, so the
    // command no longer owns them.
    for (auto& [descriptor, number] : command.take_inherited())
        stream.handed.push_back({ std::move(descriptor), number });
    auto child = ampora::process::spawn_streaming(std::move(stream));
    if (!child)
        co_return ampora::fail("Could not launch " + name + ": " + child.error().message);
    if (!child->input)
        co_return ampora::fail("Local CLI stdin unavailable");
    if (child->pid <= 0)
        co_return ampora::fail("Missing CLI process ID");

    // Takes over the child and the input. The stream limit bounds how much output is kept, and
    // going over it is reported as an end of its own.
    auto piped = ampora::process::PipedFinish::start(std::move(*child), std::move(launch.input), settings.stream_limit);

    // Whichever comes first of the program's end, a stop and the time limit decides.
    using namespace asio::experimental::awaitable_operators;
    // The time limit counts from here, so preparing the folder and starting the program do not use
    // it up.
    auto deadline = settings.clock->steady_now() + settings.time_limit;
    auto finished = piped->finished();
    auto stopped = until_true(turn.stop);
    auto timed_out = until_deadline(*settings.clock, deadline, settings.tick);
    // The first to finish cancels the other two. The index follows the order written here: 0 for
    // the program's end, 1 for a stop, 2 for the time limit.
    auto first = co_await (std::move(finished) || std::move(stopped) || std::move(timed_out));
    if (first.index() != 0) {
        // Signals the whole process group, so helpers the program started in it end too. ESRCH
        // means the group is already gone, which is as good as having stopped it.
        if (::killpg(piped->group(), SIGKILL) != 0 && errno != ESRCH)
            co_return ampora::fail("Could not stop the local CLI: " + os_text(errno));
        // The program is reaped before the turn ends.
        co_await piped->finished();
        co_return ampora::fail(std::string(first.index() == 1 ? stopped_text : timed_out_text));
    }

    auto output = piped->take();
    // The limit, input and wait failures are tested before the exit status, so the person is told
    // the more exact cause when the status is bad as well.
    if (output.end == PipedOutput::End::OverLimit)
        co_return ampora::fail("The local CLI wrote more than 16 MiB.");
    if (output.input_error)
        co_return ampora::fail(os_text(*output.input_error));
    if (output.end == PipedOutput::End::WaitFailed)
        co_return ampora::fail("Could not wait for " + name + ".");
    // WEXITSTATUS means something only after a normal exit, so that is tested first. Death by a
    // signal counts as a failure too.
    if (!WIFEXITED(output.status) || WEXITSTATUS(output.status) != 0)
        co_return ampora::fail(name + " exited with " + ampora::process::describe_status(output.status)
            + ". Check CLI sign-in. " + error_detail(output.error_output, redactor));

    std::string reply;
    if (request.provider == Provider::Codex) {
        // Standard output is not used for Codex. A reply file that is missing or cannot be read
        // fails the turn even though the program exited with 0.
        auto text = ampora::fs::read_small_file(folder->path() / "reply.txt", settings.stream_limit);
        if (!text)
            co_return ampora::fail(text.error().message);
        reply = ampora::utf8::lossy(*text);
    } else {
        // Passes whether images were sent, because that decided the output form in chat_launch.
        auto text = claude_reply(output.output, !request.images.empty(), redactor);
        if (!text)
            co_return ampora::fail(text.error());
        reply = std::move(*text);
    }
    // A reply of white space only is an error, so an empty message is not taken for an answer.
    if (ampora::text::trim_white_space(reply).empty())
        co_return ampora::fail("The local CLI returned an empty reply.");
    // Both programs' replies are redacted here, in case the text repeats a credential.
    co_return redactor.text(reply);
}

asio::awaitable<ampora::Result<std::string>> chat_turn(
    Turns& turns, ampora::Uuid id, ChatRequest request, ChatSettings settings)
{
    auto turn = std::make_shared<Turns::Turn>();
    // A duplicate id is refused before `entry` exists, so the refused call cannot remove the entry
    // of the turn that is still running.
    if (!turns.insert(id, turn))
        co_return ampora::fail("Turn already running");
    // Removed however the run ends, a thrown failure included.
    struct Entry {
        Turns& turns;
        ampora::Uuid id;
        ~Entry() { turns.remove(id); }
    } entry { turns, id };
    // Awaited here rather than handed back, so `turn` and `entry` live until run has ended and a
    // stop can still find the turn by its id.
    co_return co_await run(*turn, std::move(request), std::move(settings));
}

}
