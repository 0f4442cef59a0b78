/*
 * Takes a page's JSON request to a launch description in three separate steps. read_project_turn
 * settles presence and types, check_turn then applies the limits on content, and project_spec
 * builds the result with a new session id and the assembled prompt. project_spec does not repeat
 * the limits, so a caller has to run check_turn before it. Each step reports its first failure and
 * stops. Random digits come in through a function argument, so callers choose their source.
 */
#include "agent/project/project_turn.h"

#include "agent/programs/random_id.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace quillon_lib::project_agent {

using ampora::fail;
using ampora::Result;
using ampora::json::Value;

namespace {

// The positions matter twice: they give the order of the array form, and read_project_turn
// addresses fields by these numbers. Moving a name means changing both.
constexpr std::array<std::string_view, 11> field_names = { "turnId", "project", "session", "root", "attachments",
    "screenshotIds", "provider", "model", "access", "commandApprovals", "prompt" };

// "`key`: reason", the way the shell names a field that does not fit.
std::string field_error(std::string_view key, std::string_view reason)
{
    return "`" + std::string(key) + "`: " + std::string(reason);
}

Result<std::string> text(const Value& value, std::string_view key)
{
    if (!value.is_string())
        return fail(field_error(key, ampora::json::invalid_type(value, "a string")));
    return value.get<std::string>();
}

Result<std::vector<std::string>> texts(const Value& value, std::string_view key)
{
    if (!value.is_array())
        return fail(field_error(key, ampora::json::invalid_type(value, "a sequence")));
    std::vector<std::string> list;
    // One item of the wrong type fails the whole list, and the message names the list's key
    // without the item's position.
    for (const auto& item : value)
        list.push_back(TRY(text(item, key)));
    return list;
}

template<typename E, size_t N>
Result<E> choice(const Value& value, std::string_view key, const std::array<std::string_view, N>& names)
{
    auto name = TRY(text(value, key));
    auto found = std::ranges::find(names, name);
    if (found == names.end())
        return fail(field_error(key, ampora::json::unknown_variant(name, names)));
    // The position in `names` becomes the enum value, so the names must follow the enumerators'
    // order from zero: "bash" at index 2 of the access names becomes the enumerator with value 2.
    return static_cast<E>(found - names.begin());
}

bool model_allowed(std::string_view model)
{
    // The cast is needed because isalnum is undefined for negative char values, which bytes above
    // 0x7F can be.
    auto allowed
        = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("._:/-").contains(c); };
    // A leading hyphen is refused, as a command line could take such a model for an option;
    // elsewhere it is allowed.
    return !model.empty() && model.size() <= 180 && model.front() != '-' && std::ranges::all_of(model, allowed);
}

bool approval_allowed(std::string_view digest)
{
    // Both letter cases pass, and the digest is not changed here.
    return digest.size() == 64
        && std::ranges::all_of(digest, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}

Result<ProjectTurn> read_project_turn(const Value& value)
{
    // The eleven values by field, whichever form the page sent.
    std::array<const Value*, 11> fields {};
    if (value.is_array()) {
        // An array has no keys to tell what was left out, so its length must match exactly and an
        // optional value is sent as null.
        if (value.size() != fields.size())
            return fail(
                "invalid length " + std::to_string(value.size()) + ", expected struct ProjectTurn with 11 elements");
        for (size_t i = 0; i < fields.size(); ++i)
            fields[i] = &value[i];
    } else if (value.is_object()) {
        for (size_t i = 0; i < fields.size(); ++i) {
            auto found = value.find(field_names[i]);
            // A null pointer marks an absent key. The other pointers lead into `value`, so nothing
            // is copied until a field is read.
            fields[i] = found == value.end() ? nullptr : &*found;
        }
    } else {
        return fail(ampora::json::invalid_type(value, "struct ProjectTurn"));
    }
    // Tells only a missing field from a present one. An explicit null gets through here and is
    // then refused by the type check that follows, while `absent` treats both alike for optional
    // fields.
    auto required = [&](size_t i) -> Result<const Value*> {
        if (!fields[i])
            return fail("missing field `" + std::string(field_names[i]) + "`");
        return fields[i];
    };
    auto absent = [&](size_t i) { return !fields[i] || fields[i]->is_null(); };

    ProjectTurn turn;
    // Fields are read in the order of field_names, so a request with several mistakes reports the
    // earliest one.
    auto turn_id = ampora::Uuid::parse(TRY(text(*TRY(required(0)), "turnId")));
    if (!turn_id)
        return fail(field_error("turnId", turn_id.error().message));
    turn.turn_id = *turn_id;
    turn.project = TRY(text(*TRY(required(1)), "project"));
    turn.session = TRY(text(*TRY(required(2)), "session"));
    turn.root = TRY(text(*TRY(required(3)), "root"));
    turn.attachments = TRY(texts(*TRY(required(4)), "attachments"));
    if (!absent(5)) {
        for (const auto& id : TRY(texts(*fields[5], "screenshotIds"))) {
            auto parsed = ampora::Uuid::parse(id);
            if (!parsed)
                return fail(field_error("screenshotIds", parsed.error().message));
            turn.screenshot_ids.push_back(*parsed);
        }
    }
    turn.provider = TRY(choice<pellam_agent::Harness>(
        *TRY(required(6)), "provider", std::array<std::string_view, 2> { "claude", "codex" }));
    // Missing and null both leave the model unset. An empty string is kept as a value, and
    // check_turn refuses it.
    if (!absent(7))
        turn.model = TRY(text(*fields[7], "model"));
    turn.access = TRY(
        choice<Access>(*TRY(required(8)), "access", std::array<std::string_view, 4> { "ask", "auto", "bash", "full" }));
    if (!absent(9))
        turn.command_approvals = TRY(texts(*fields[9], "commandApprovals"));
    turn.prompt = TRY(text(*TRY(required(10)), "prompt"));
    return turn;
}

Result<void> check_turn(const ProjectTurn& turn)
{
    if (turn.model && !model_allowed(*turn.model))
        return fail("Invalid model ID.", ampora::ErrorKind::InvalidInput);
    // Exactly 256 approvals pass and 257 fail; one malformed digest fails the whole list.
    if (turn.command_approvals.size() > max_command_approvals
        || !std::ranges::all_of(turn.command_approvals, approval_allowed))
        return fail("Invalid saved command approval.", ampora::ErrorKind::InvalidInput);
    // The size is in bytes, so text outside ASCII reaches the limit with fewer characters.
    if (turn.prompt.empty() || turn.prompt.size() > max_prompt_bytes)
        return fail(
            "Conversation exceeds the local runner\u2019s context limit or is empty.", ampora::ErrorKind::InvalidInput);
    return {};
}

Result<std::string> new_session_id(const RandomSource& random)
{
    auto digits = random();
    // A failed source and a wrong number of digits give the same message; the source's own error
    // is not passed on.
    if (!digits || digits->size() != 32)
        return fail("A new agent session could not be made: the system gave no random numbers.");
    auto uuid = TRY(ampora::Uuid::parse(*digits));
    // The hyphens are at 8, 13, 18 and 23, so positions 14 and 19 are the first digits of the
    // third and fourth groups.
    auto text = uuid.to_string();
    // Version 4, variant 10.
    text[14] = '4';
    static constexpr char variant[] = "89ab";
    // Keeps the digit's two low bits and sets the high ones: "f" is 15, 15 & 3 is 3, which gives
    // "b"; "4" gives "8". stoi cannot fail, because the character comes from a parsed UUID.
    text[19] = variant[std::stoi(std::string(1, text[19]), nullptr, 16) & 3];
    return text;
}

std::string turn_prompt(std::string_view prompt, std::string_view attachments, std::string_view run_id)
{
    // `attachments` is inserted unchanged, so the caller must pass text that is already JSON.
    return std::string(prompt) + "\n\nAttached local files (project-relative paths, JSON):\n" + std::string(attachments)
        + "\n\nNew deliverables folder (project-relative): Deliverables/" + std::string(run_id);
}

Result<pellam_agent::run::TurnSpec> project_spec(ProjectTurn turn, std::filesystem::path project_folder,
    std::string_view attachments, std::vector<std::string> images, const RandomSource& random,
    const std::filesystem::path& hourly_folder)
{
    // `turn` is taken by value so that its texts can be moved out. Its root, attachment list and
    // screenshot ids are not used here: the folder, the attachment text and the images come as
    // separate arguments.
    pellam_agent::run::TurnSpec spec;
    spec.run_id = turn.run_id();
    spec.session = { pellam_agent::run::SessionMode::New, TRY(new_session_id(random)) };
    spec.project = std::move(turn.project);
    spec.working_folder = std::move(project_folder);
    // Needs the run id set above, so the deliverables folder named in the prompt matches the run.
    spec.prompt = turn_prompt(turn.prompt, attachments, spec.run_id);
    spec.images = std::move(images);
    spec.system_prompt = system_prompt(hourly_folder);
    spec.model = std::move(turn.model);
    // The chat's session goes into `thread`, while the session started for this turn is a new one
    // each time.
    spec.thread = std::move(turn.session);
    // Kept as saved: the page saves the host's own lower-case digests.
    for (auto& digest : turn.command_approvals)
        spec.grants.push_back(pellam_agent::access::ExactCommandGrant { std::move(digest) });
    spec.harness = turn.provider;
    spec.access = turn.access;
    return spec;
}

}
