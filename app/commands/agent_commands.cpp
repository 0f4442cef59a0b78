// Commands of the agent host, project turns, one-shot chats and local skills.
#include "app/command.h"

#include "agent/host/agent_host.h"
#include "agent/programs/random_id.h"
#include "agent/project/chat/chat_turn.h"
#include "agent/project/chat_turns.h"
#include "agent/project/claude_account.h"
#include "agent/project/collect_reply.h"
#include "agent/project/local_skills/local_skills.h"
#include "agent/project/tools/endpoint.h"
#include "agent/project/turn_approvals.h"
#include "agent/project/turn_start.h"
#include "app/credentials/credential_store.h"
#include "app/screenshots.h"
#include "energy/hourly/served_day.h"
#include "library/original_action/folder_opener.h"
#include "platform/runtime/runtime.h"

namespace quillon_lib::commands {

namespace {

namespace local_skills = library::local_skills;

// The accepted texts come from provider_json, so the "provider" argument is matched against that
// function's own spelling rather than a second copy of it here. Both skill commands use this
// table.
constexpr Variant<local_skills::Provider> skill_providers[] = {
    { local_skills::provider_json(local_skills::Provider::Codex), local_skills::Provider::Codex },
    { local_skills::provider_json(local_skills::Provider::Claude), local_skills::Provider::Claude },
};

// Spelled by harness_json, and separate from chat_providers below because project turns and
// one-shot chats use different enums for the same argument name.
constexpr Variant<pellam_agent::Harness> harness_variants[] = {
    { pellam_agent::harness_json(pellam_agent::Harness::Claude), pellam_agent::Harness::Claude },
    { pellam_agent::harness_json(pellam_agent::Harness::Codex), pellam_agent::Harness::Codex },
};

boost::asio::awaitable<Reply> project_cli_status(Invocation& invocation)
{
    // The coroutines here hand on each failure with an explicit co_return, since a plain return is
    // not allowed in a coroutine; TRY is kept for the ordinary functions.
    auto host = invocation.host();
    if (!host)
        co_return std::unexpected(host.error());
    auto provider = invocation.args().choice<pellam_agent::Harness>("provider", harness_variants);
    if (!provider)
        co_return std::unexpected(provider.error());
    auto refresh = invocation.args().flag("refresh");
    if (!refresh)
        co_return std::unexpected(refresh.error());
    // With refresh=false the host gets WhenUnusable, with refresh=true it gets Always, so the
    // page's flag chooses between two discovery policies and not between discovering and skipping.
    auto wanted = *refresh ? pellam_agent::discover::Refresh::Always : pellam_agent::discover::Refresh::WhenUnusable;
    auto found = co_await (*host)->discover(*provider, wanted);
    json::Value answer = json::Value::object();
    answer["installed"] = found.installed();
    answer["usable"] = found.usable();
    co_return answer;
}

// An absent text becomes a default-constructed value, so its key still appears in the answer. A
// text that is present but empty stays an empty string, which keeps the two cases apart.
json::Value text_or_null(const std::optional<std::string>& text) { return text ? json::Value(*text) : json::Value(); }

boost::asio::awaitable<Reply> project_codex_account(Invocation& invocation)
{
    auto host = invocation.host();
    if (!host)
        co_return std::unexpected(host.error());
    // Two kinds of failure meet here: an error of the call itself ends the command, while
    // sign_in_error is part of a successful answer and reaches the page as a field.
    auto account = co_await (*host)->codex_account();
    if (!account)
        co_return std::unexpected(account.error());
    json::Value answer = json::Value::object();
    answer["signedIn"] = account->signed_in;
    answer["kind"] = text_or_null(account->kind);
    answer["email"] = text_or_null(account->email);
    answer["plan"] = text_or_null(account->plan);
    answer["signingIn"] = account->signing_in;
    answer["signInError"] = text_or_null(account->sign_in_error);
    co_return answer;
}

// The sign-in page opens in the person's browser; the sign-in itself is then waited for by the host.
boost::asio::awaitable<Reply> project_codex_sign_in(Invocation& invocation)
{
    auto host = invocation.host();
    if (!host)
        co_return std::unexpected(host.error());
    auto page = co_await (*host)->codex_sign_in();
    if (!page)
        co_return std::unexpected(page.error());
    // Named before the await: g++ 12 frees a capturing temporary twice across one.
    auto open_page = [address = *page] {
        // The opener is built on the first call and then kept for the life of the process. C++
        // makes that first construction thread-safe, but later calls from several pool threads
        // share the one object.
        static library::DesktopPageOpener opener;
        return opener.open(address);
    };
    auto opened = co_await ampora::runtime::run_blocking(std::move(open_page));
    if (!opened)
        co_return std::unexpected(opened.error());
    // Success means that the page was opened, not that the person has signed in. The progress of
    // the sign-in is read through project_codex_account, in its signingIn and signInError fields.
    co_return json::Value();
}

boost::asio::awaitable<Reply> project_codex_sign_out(Invocation& invocation)
{
    auto host = invocation.host();
    if (!host)
        co_return std::unexpected(host.error());
    auto signed_out = co_await (*host)->codex_sign_out();
    if (!signed_out)
        co_return std::unexpected(signed_out.error());
    co_return json::Value();
}

constexpr Variant<chat::Provider> chat_providers[] = {
    { chat::program_name(chat::Provider::Claude), chat::Provider::Claude },
    { chat::program_name(chat::Provider::Codex), chat::Provider::Codex },
};

// Arguments are read and checked first, then the screenshots and the key are fetched on the
// blocking pool, and only then does the turn start. A refused prompt or model therefore costs no
// file or keychain work.
boost::asio::awaitable<Reply> chat_turn(Invocation& invocation)
{
    auto turns = invocation.turns();
    if (!turns)
        co_return std::unexpected(turns.error());
    const auto& args = invocation.args();
    auto provider = args.choice<chat::Provider>("provider", chat_providers);
    if (!provider)
        co_return std::unexpected(provider.error());
    // This is a Result around an optional: the outer layer reports a bad argument, the inner one
    // says whether the page sent the list at all. turnId and model below have the same two layers.
    auto screenshot_ids = args.optional_uuids("screenshotIds");
    if (!screenshot_ids)
        co_return std::unexpected(screenshot_ids.error());
    auto prompt = args.text("prompt");
    if (!prompt)
        co_return std::unexpected(prompt.error());
    auto given_id = args.optional_text("turnId");
    if (!given_id)
        co_return std::unexpected(given_id.error());
    auto model = args.optional_text("model");
    if (!model)
        co_return std::unexpected(model.error());

    // One star reaches the optional, two reach the text. When no model was sent the check is
    // skipped and the request later carries an empty optional.
    if (*model) {
        if (auto checked = chat::check_model(**model); !checked)
            co_return std::unexpected(checked.error());
    }
    if (auto checked = chat::check_prompt(*prompt); !checked)
        co_return std::unexpected(checked.error());
    // The optional is passed on as it came, so chat::turn_id decides what an absent id means and a
    // single id is used from here on.
    auto id = chat::turn_id(*given_id);
    if (!id)
        co_return std::unexpected(id.error());

    // The job refers to the app but owns its list of ids. An absent list becomes an empty one, so
    // attachments is called in both cases and needs no special path here.
    auto read_screenshots = [&app = invocation.app(), ids = screenshot_ids->value_or(std::vector<Uuid> {})] {
        return screenshots::attachments(app, ids);
    };
    auto images = co_await ampora::runtime::run_blocking(std::move(read_screenshots));
    if (!images)
        co_return std::unexpected(images.error());

    // A two-way choice: whatever is not Claude gets the Codex key. A provider added to
    // chat_providers needs its own branch here.
    auto program = *provider == chat::Provider::Claude ? credentials::AgentProgram::ClaudeCode
                                                       : credentials::AgentProgram::Codex;
    // There are three outcomes to keep apart: a stored key, no stored key, which is a success
    // holding an empty optional, and a store that could not be read, which is an error.
    auto read_key = [program]() -> Result<std::optional<ampora::keychain::Secret>> {
        // The exception is caught inside the job, so its own text never enters the reply; the page
        // sees the fixed sentence instead.
        try {
            return credentials::agent_key(program);
        } catch (...) {
            return ampora::fail("Could not read the agent credential store.");
        }
    };
    auto key = co_await ampora::runtime::run_blocking(std::move(read_key));
    if (!key)
        co_return std::unexpected(key.error());

    // Apart from the provider, which is copied, the request takes over the values read above.
    // Those locals are moved from afterwards and must not be read again.
    chat::ChatRequest request;
    request.provider = *provider;
    request.prompt = std::move(*prompt);
    request.model = std::move(*model);
    request.images = std::move(*images);
    request.key = std::move(*key);
    auto settings = chat::ChatSettings::from_host();
    auto reply = co_await chat::chat_turn(**turns, *id, std::move(request), std::move(settings));
    co_return to_reply(std::move(reply));
}

boost::asio::awaitable<Reply> cli_available(Invocation& invocation)
{
    auto provider = invocation.args().choice<chat::Provider>("provider", chat_providers);
    if (!provider)
        co_return std::unexpected(provider.error());
    // Named before the await: g++ 12 frees a temporary argument twice across one.
    chat::ProbeSettings settings;
    // The probe gives a plain bool with no error beside it, so only a bad provider argument fails
    // this command. The finer split into installed and usable comes from project_cli_status.
    bool available = co_await chat::cli_available(*provider, std::move(settings));
    co_return json::Value(available);
}

boost::asio::awaitable<Reply> project_claude_account(Invocation& invocation)
{
    auto host = invocation.host();
    if (!host)
        co_return std::unexpected(host.error());
    auto signed_in = co_await project::claude_account(**host);
    if (!signed_in)
        co_return std::unexpected(signed_in.error());
    // An error was ruled out above, so the remaining question is whether the inner optional holds
    // a value; when it does not, the answer is an empty JSON value and not a failure.
    co_return *signed_in ? json::Value(**signed_in) : json::Value();
}

// The agent host and the run id written from the request's `turnId`.
struct TurnOf {
    // Shared ownership keeps the host alive while a command that holds this struct is suspended in
    // an await.
    std::shared_ptr<pellam_agent::AgentHost> host;
    // Written from the parsed UUID, not copied from the argument, so the text has the one form
    // that to_string gives.
    std::string run_id;
};

// The host is asked for first, so a request that lacks both a host and a valid turnId gets the
// host's error. Only the form of the id is checked: a TurnOf does not show that the host knows the
// run, which is what project_turn_exists asks.
Result<TurnOf> turn_of(Invocation& invocation)
{
    auto host = TRY(invocation.host());
    auto turn_id = TRY(invocation.args().uuid("turnId"));
    return TurnOf { std::move(host), turn_id.to_string() };
}

// Most of this body fills the settings with callbacks, through which the turn reaches credentials,
// screenshots, files, events and the tool endpoint. The request is checked before any of them is
// built.
boost::asio::awaitable<Reply> start_project_turn(Invocation& invocation)
{
    auto host = invocation.host();
    if (!host)
        co_return std::unexpected(host.error());
    auto turn = invocation.args().record<project_agent::ProjectTurn>("request", project_agent::read_project_turn);
    if (!turn)
        co_return std::unexpected(turn.error());
    // Several callbacks below hold this reference, so the application must outlive the settings
    // and whatever keeps them.
    auto& app = invocation.app();
    project_agent::TurnStartSettings settings;
    settings.app = &app;
    settings.host = *host;
    // This lambda is itself a coroutine and captures nothing on purpose of lifetime: captures
    // would live in the lambda object, whereas the harness parameter is copied into the coroutine
    // frame and survives the await.
    settings.agent_key
        = [](pellam_agent::Harness harness) -> boost::asio::awaitable<Result<std::optional<std::string>>> {
        auto program = harness == pellam_agent::Harness::Claude ? credentials::AgentProgram::ClaudeCode
                                                                : credentials::AgentProgram::Codex;
        // A missing key comes back as nullopt and counts as success; only an exception leads to
        // the error below.
        auto read = [program]() -> std::optional<std::string> {
            auto key = credentials::agent_key(program);
            return key ? std::optional<std::string>(std::string(key->view())) : std::nullopt;
        };
        // The try surrounds the await because an exception thrown in the pool job surfaces there,
        // not where the job was defined.
        try {
            co_return co_await ampora::runtime::run_blocking(std::move(read));
        } catch (const std::exception&) {
            co_return ampora::fail("Could not read the agent credential store.");
        }
    };
    settings.screenshots = [&app](const std::vector<Uuid>& ids) { return screenshots::attachments(app, ids); };
    // The callback reads the request it is given when called and does not capture the local turn,
    // which is moved away when the start begins.
    settings.files = [&app](const project_agent::ProjectTurn& request) {
        return library::agent_files(app, request.project, request.session, request.attachments, request.root);
    };
    settings.random = pellam_agent::random_id;
    // The hourly folder is optional: if store_dir fails, its error is dropped and the turn starts
    // with the setting left at its default.
    if (auto hourly = energy_hourly::store_dir(app))
        settings.hourly_folder = std::move(*hourly);
    settings.emit = [&app](std::string_view name, const json::Value& payload) { app.emit(name, payload); };
    // A project holding captures gets the per-turn tool endpoint on the listener the start bound.
    settings.endpoint.tools = snapshot_tools::specs();
    // The returned function is how the endpoint is stopped later. If the listener cannot be
    // adopted, the caller gets a function that does nothing, so it can call the stop without
    // asking whether an endpoint was launched.
    settings.endpoint.launch = [](project_agent::EndpointRequest request) -> project_agent::EndpointStop {
        auto bound = snapshot_tools::adopt(std::move(request.listener), request.address);
        if (!bound)
            return [] {};
        // Holding the endpoint in a shared_ptr keeps the stop closure copyable. Each copy refers
        // to the same endpoint and keeps it alive until the closure is gone.
        std::shared_ptr<snapshot_tools::Endpoint> endpoint = snapshot_tools::launch(std::move(*bound),
            snapshot_tools::Context { request.app, request.project_id, request.session_id, request.run_id },
            request.host);
        return [endpoint] { endpoint->end(); };
    };
    // Both arguments are moved from here on. Success answers only that the turn started; its
    // outcome is collected separately, by turnId, through project_turn_reply or
    // project_turn_transcript.
    auto started = co_await project_agent::start_project_turn(std::move(settings), std::move(*turn));
    if (!started)
        co_return std::unexpected(started.error());
    co_return json::Value();
}

boost::asio::awaitable<Reply> project_turn_transcript(Invocation& invocation)
{
    auto turn = turn_of(invocation);
    if (!turn)
        co_return std::unexpected(turn.error());
    auto channel = invocation.args().channel("progress");
    if (!channel)
        co_return std::unexpected(channel.error());
    // Named before the await: g++ 12 frees capturing temporaries twice across one.
    auto events = project_agent::host_events(turn->host, turn->run_id);
    // The sink captures a copy of the channel, which leaves the original in this function for the
    // end marker once collecting is over.
    project_agent::ProgressSink forward = [channel = *channel](const json::Value& progress) { channel.send(progress); };
    project_agent::ReplyTimers timers;
    auto transcript = co_await project_agent::collect_reply(std::move(events), std::move(forward), std::move(timers));
    // The page keeps the channel registered until its end marker arrives.
    channel->end();
    // The transcript is answered whole, even when its reply holds an error; project_turn_reply is
    // the command that turns such an error into a failed call.
    co_return transcript.to_json();
}

boost::asio::awaitable<Reply> project_turn_reply(Invocation& invocation)
{
    auto turn = turn_of(invocation);
    if (!turn)
        co_return std::unexpected(turn.error());
    auto events = project_agent::host_events(turn->host, turn->run_id);
    // A default-constructed sink stands in for the channel, as this command takes no "progress"
    // argument and reports only the final reply.
    project_agent::ProgressSink no_progress;
    project_agent::ReplyTimers timers;
    auto transcript
        = co_await project_agent::collect_reply(std::move(events), std::move(no_progress), std::move(timers));
    // collect_reply returns a transcript in either case, so the failure of the turn has to be
    // looked for in its reply member.
    if (!transcript.reply)
        co_return ampora::fail(transcript.reply.error());
    co_return json::Value(*transcript.reply);
}

boost::asio::awaitable<Reply> project_turn_exists(Invocation& invocation)
{
    auto turn = turn_of(invocation);
    if (!turn)
        co_return std::unexpected(turn.error());
    // A run the host does not know is an ordinary false; an error means that the question could
    // not be answered.
    auto known = co_await project_agent::turn_exists(turn->host, turn->run_id);
    if (!known)
        co_return std::unexpected(known.error());
    co_return json::Value(*known);
}

boost::asio::awaitable<Reply> project_approvals(Invocation& invocation)
{
    auto turn = turn_of(invocation);
    if (!turn)
        co_return std::unexpected(turn.error());
    json::Value list = json::Value::array();
    // The awaited list is kept alive by the loop until its last pass. It carries no error layer,
    // so a run without approvals gives an empty array.
    for (const auto& view : co_await project_agent::project_approvals(turn->host, turn->run_id))
        list.push_back(view.to_json());
    co_return list;
}

boost::asio::awaitable<Reply> answer_project_approval(Invocation& invocation)
{
    auto turn = turn_of(invocation);
    if (!turn)
        co_return std::unexpected(turn.error());
    auto approval_id = invocation.args().text("approvalId");
    if (!approval_id)
        co_return std::unexpected(approval_id.error());
    auto allow = invocation.args().flag("allow");
    if (!allow)
        co_return std::unexpected(allow.error());
    auto remember = invocation.args().flag("remember");
    if (!remember)
        co_return std::unexpected(remember.error());
    // The remember flag is passed on with a refusal as well as with a consent, so what it means
    // when allow is false is decided by the called function, not here.
    auto digest
        = co_await project_agent::answer_project_approval(turn->host, turn->run_id, *approval_id, *allow, *remember);
    if (!digest)
        co_return std::unexpected(digest.error());
    // A successful answer may come without a digest, which the page receives as an empty value.
    co_return *digest ? json::Value(**digest) : json::Value();
}

}

static Reply list_local_skills(Invocation& invocation)
{
    auto project = TRY(invocation.args().text("project"));
    auto provider = TRY(invocation.args().choice<local_skills::Provider>("provider", skill_providers));
    // The roots depend on both the project and the provider, so the same project can list
    // different skills for Codex and for Claude.
    auto roots = TRY(local_skills::configured_roots(invocation.app(), project, provider));
    json::Value list = json::Value::array();
    for (const auto& skill : local_skills::discover(roots))
        list.push_back(skill.to_json());
    return list;
}

static Reply read_local_skill(Invocation& invocation)
{
    auto project = TRY(invocation.args().text("project"));
    auto provider = TRY(invocation.args().choice<local_skills::Provider>("provider", skill_providers));
    auto id = TRY(invocation.args().text("id"));
    auto name = TRY(invocation.args().text("name"));
    // The roots are worked out again from the same two arguments as in list_local_skills. The page
    // names a skill by id and name and does not send the roots back.
    auto roots = TRY(local_skills::configured_roots(invocation.app(), project, provider));
    return json::Value(TRY(local_skills::read(roots, id, name)));
}

static Reply stop_chat_turn(Invocation& invocation)
{
    auto turns = TRY(invocation.turns());
    // Read as plain text because chat_turn also takes its turnId as text; the project commands
    // parse theirs as a UUID through turn_of.
    auto turn_id = TRY(invocation.args().text("turnId"));
    return to_reply(chat::stop_chat_turn(*turns, turn_id));
}

static Reply stop_project_turn(Invocation& invocation)
{
    auto turn = TRY(turn_of(invocation));
    turn.host->stop(turn.run_id);
    // True means that the stop was passed to the host. It does not tell whether a run with this id
    // was still going.
    return json::Value(true);
}

// The helper chosen for an entry must fit its body: the coroutines go through task, the two skill
// commands, which work on folders, through blocking, and the two short stop commands through
// in_place.
std::vector<Command> agent_commands()
{
    return {
        task("project_cli_status", project_cli_status),
        task("project_codex_account", project_codex_account),
        task("project_codex_sign_in", project_codex_sign_in),
        task("project_codex_sign_out", project_codex_sign_out),
        task("answer_project_approval", answer_project_approval),
        task("chat_turn", chat_turn),
        task("cli_available", cli_available),
        blocking("list_local_skills", list_local_skills),
        task("project_approvals", project_approvals),
        task("project_claude_account", project_claude_account),
        task("project_turn_exists", project_turn_exists),
        task("project_turn_reply", project_turn_reply),
        task("project_turn_transcript", project_turn_transcript),
        blocking("read_local_skill", read_local_skill),
        task("start_project_turn", start_project_turn),
        in_place("stop_chat_turn", stop_chat_turn),
        in_place("stop_project_turn", stop_project_turn),
    };
}

}
