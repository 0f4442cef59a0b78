/*
 * Exercises the path from a JSON request to a launch description, and the wording of the system
 * prompt. A small valid request is the shared starting point: tests read it as it is or change
 * single fields, so a failure points at one cause. Fixed random digits make the session id
 * predictable, and the real source is used where two ids must differ. Error messages are compared
 * as whole texts, so rewording one breaks a test.
 */
#include "agent/project/project_turn.h"

#include "agent/programs/random_id.h"

#include <gtest/gtest.h>

namespace quillon_lib::project_agent {
namespace {

using ampora::json::Value;

const std::string digest_a(64, 'a');

Value request()
{
    // Leaves out the three optional fields, has an unknown key that must be ignored, and writes
    // the id in upper case so that its conversion shows.
    return Value { { "turnId", "0F8FAD5B-D9CB-469F-A165-70867728950E" }, { "project", "disk-project-1" },
        { "session", "disk-item-session" }, { "root", "/library" }, { "attachments", Value::array() },
        { "provider", "claude" }, { "access", "ask" }, { "prompt", "Hello" }, { "unknown", 1 } };
}

ProjectTurn read(const Value& value)
{
    auto turn = read_project_turn(value);
    // EXPECT is used because ASSERT would need a function that returns nothing. After a failure
    // the test goes on with an empty turn.
    EXPECT_TRUE(turn.has_value()) << (turn ? "" : turn.error().message);
    return turn ? *turn : ProjectTurn {};
}

RandomSource fixed(std::string digits)
{
    // The digits are captured by copy, so the source outlives the argument and gives the same
    // answer on each call.
    return [digits] { return ampora::Result<std::string>(digits); };
}

TEST(ProjectTurnRequest, ObjectAndElevenValueArrayReadAlike)
{
    auto object = read(request());
    // The values stand in field order, with an empty list for the screenshots. Provider and access
    // differ from their defaults, so a value that was not read would show.
    Value array = { "0f8fad5b-d9cb-469f-a165-70867728950e", "disk-project-1", "disk-item-session", "/library",
        Value::array({ "disk-item-a" }), Value::array(), "codex", "gpt-5", "full", Value::array({ digest_a }), "Hi" };
    auto listed = read(array);
    // The request has the id in upper case; the run id must come out in lower case and equal that
    // of the array form.
    EXPECT_EQ(object.run_id(), "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(listed.run_id(), object.run_id());
    EXPECT_EQ(listed.provider, pellam_agent::Harness::Codex);
    EXPECT_EQ(listed.access, Access::Full);
    EXPECT_EQ(listed.model, "gpt-5");
    EXPECT_EQ(listed.command_approvals, std::vector<std::string> { digest_a });
    EXPECT_FALSE(object.model);

    struct Case {
        const char* name;
        Value value;
        std::string error;
    };
    auto without = [](const char* key) {
        auto value = request();
        value.erase(key);
        return value;
    };
    auto with = [](const char* key, Value v) {
        auto value = request();
        value[key] = std::move(v);
        return value;
    };
    // The access case sends the number 2, which would be a valid position among the names, and
    // shows that only text is accepted.
    std::vector<Case> cases = {
        { "missing prompt", without("prompt"), "missing field `prompt`" },
        { "missing root", without("root"), "missing field `root`" },
        { "bad provider", with("provider", "gemini"),
            "`provider`: unknown variant `gemini`, expected `claude` or `codex`" },
        { "bad access", with("access", 2), "`access`: invalid type: integer `2`, expected a string" },
        { "short array", Value::array({ 1, 2 }), "invalid length 2, expected struct ProjectTurn with 11 elements" },
    };
    for (auto& c : cases) {
        auto turn = read_project_turn(c.value);
        // error() may be read only on a failure, so an unexpected success must stop the test here.
        ASSERT_FALSE(turn) << c.name;
        EXPECT_EQ(turn.error().message, c.error) << c.name;
    }
}

TEST(ProjectTurnRequest, ChecksRunInTheOrderModelApprovalsPrompt)
{
    const std::string model_text = "Invalid model ID.";
    const std::string approval_text = "Invalid saved command approval.";
    const std::string prompt_text = "Conversation exceeds the local runner\u2019s context limit or is empty.";
    struct Case {
        std::optional<std::string> model;
        std::vector<std::string> approvals;
        std::string prompt;
        std::string error;
    };
    // Exactly the permitted number of approvals, in upper case, which must pass; `over` has one
    // more.
    std::vector<std::string> full(256, std::string(64, 'F'));
    auto over = full;
    over.push_back(digest_a);
    // An empty error means the turn passes. The limits are tried on both sides: 180 and 181 for
    // the model, 256 and 257 approvals, 300000 and 300001 bytes of prompt. Two rows fix the order
    // by breaking two rules at once: "-x" with an empty prompt reports the model, and a digest of
    // 63 digits with an empty prompt reports the approval.
    std::vector<Case> cases = {
        { std::nullopt, {}, "x", "" },
        { std::string(180, 'a'), full, std::string(300'000, 'p'), "" },
        { "claude-opus-4.1:x/y_z", {}, "x", "" },
        { "-x", {}, "", model_text },
        { std::string(181, 'a'), {}, "x", model_text },
        { "a b", {}, "x", model_text },
        { "a@b", {}, "x", model_text },
        { "", {}, "x", model_text },
        { std::nullopt, over, "x", approval_text },
        { std::nullopt, { std::string(63, 'a') }, "", approval_text },
        { std::nullopt, { std::string(63, 'a') + "g" }, "x", approval_text },
        { std::nullopt, {}, "", prompt_text },
        { std::nullopt, {}, std::string(300'001, 'p'), prompt_text },
    };
    for (auto& c : cases) {
        // Sets only the fields that check_turn reads; the others keep their defaults.
        ProjectTurn turn;
        turn.model = c.model;
        turn.command_approvals = c.approvals;
        turn.prompt = c.prompt;
        auto checked = check_turn(turn);
        EXPECT_EQ(checked ? "" : checked.error().message, c.error) << (c.model ? *c.model : "none");
    }
}

TEST(ProjectSpec, FillsTheTurnFromTheRequest)
{
    auto value = request();
    value["commandApprovals"] = Value::array({ std::string(64, 'B'), digest_a });
    value["model"] = "opus";
    value["access"] = "bash";
    auto turn = read(value);
    // `turn` is passed as a copy, so project_spec can move from its own and the later calls can
    // use this one again.
    auto spec = project_spec(
        turn, "/library/p", "[]", { "aW1n" }, fixed("ffffffffffffffffffffffffffffffff"), "/data/app/Hourly");
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->run_id, "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(spec->session.mode, pellam_agent::run::SessionMode::New);
    // Of all the f digits only two change: the version digit becomes 4, and the variant digit
    // becomes b, since 15 & 3 is 3 and "89ab" has b there.
    EXPECT_EQ(spec->session.id, "ffffffff-ffff-4fff-bfff-ffffffffffff");
    EXPECT_EQ(spec->prompt,
        "Hello\n\nAttached local files (project-relative paths, JSON):\n[]\n\nNew deliverables folder "
        "(project-relative): Deliverables/0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(spec->working_folder, "/library/p");
    EXPECT_EQ(spec->project, "disk-project-1");
    EXPECT_EQ(spec->thread, "disk-item-session");
    EXPECT_EQ(spec->images, std::vector<std::string> { "aW1n" });
    EXPECT_EQ(spec->model, "opus");
    // project_spec does not set these, so they must still have their empty defaults.
    EXPECT_FALSE(spec->effort);
    EXPECT_TRUE(spec->tool_specs.empty());
    EXPECT_TRUE(spec->endpoint_base.empty());
    EXPECT_EQ(spec->system_prompt, system_prompt("/data/app/Hourly"));
    // Looks for the folder inside the text, because comparing with system_prompt alone would not
    // show that the argument is used.
    EXPECT_NE(spec->system_prompt.find("one file per UTC day at `/data/app/Hourly/<day>.json`"), std::string::npos);
    EXPECT_EQ(spec->access, Access::Bash);
    // Saved approvals keep their order and their case.
    ASSERT_EQ(spec->grants.size(), 2u);
    // std::get throws if the grant is of another kind, so this checks the type as well as the
    // digest.
    EXPECT_EQ(std::get<pellam_agent::access::ExactCommandGrant>(spec->grants[0]).digest, std::string(64, 'B'));
    EXPECT_EQ(std::get<pellam_agent::access::ExactCommandGrant>(spec->grants[1]).digest, digest_a);

    // The same turn twice with the real random source: the session ids must differ, while the
    // prompts stay equal because their run id comes from the turn.
    auto again = project_spec(turn, "/library/p", "[]", {}, pellam_agent::random_id, "/h");
    auto third = project_spec(turn, "/library/p", "[]", {}, pellam_agent::random_id, "/h");
    ASSERT_TRUE(again && third);
    EXPECT_NE(again->session.id, third->session.id);
    EXPECT_TRUE(pellam_agent::is_uuid(again->session.id));
    EXPECT_EQ(again->session.id[14], '4');
    EXPECT_EQ(again->prompt, third->prompt);
}

TEST(ProjectSpec, NoEntropyFailsWithASentence)
{
    // The source fails with its own text "no", and the caller must see the full sentence instead.
    auto spec = project_spec(
        read(request()), "/p", "[]", {}, [] { return ampora::Result<std::string>(ampora::fail("no")); }, "/h");
    ASSERT_FALSE(spec);
    EXPECT_EQ(spec.error().message, "A new agent session could not be made: the system gave no random numbers.");
}

TEST(SystemPrompt, ElevenParagraphsAndTheToolParagraphAfterABlankLine)
{
    std::string text(system_prompt("/home/ann/.local/share/com.tarnell.ampora/Hourly"));
    // Exactly one line feed at the end. The tool paragraph starts with another, so joining the two
    // leaves one blank line between them.
    EXPECT_TRUE(text.ends_with("\n"));
    EXPECT_FALSE(text.ends_with("\n\n"));
    // Counts separators and starts at one, so ten blank lines make eleven paragraphs. Each search
    // resumes two characters on, past the pair just counted.
    size_t paragraphs = 1;
    for (size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at + 2))
        ++paragraphs;
    EXPECT_EQ(paragraphs, 11u);
    // Phrases the prompt must contain word for word, among them the readings path built from the
    // folder passed in above.
    for (auto quoted :
        { "<!-- Ampora-Sources: ", "// Ampora-Sources: ", "// Ampora-Readings: ", "<!-- Ampora-Readings: ",
            "Never treat null as zero.", "/home/ann/.local/share/com.tarnell.ampora/Hourly/<day>.json",
            "`<title>.d3.js`", "[Open visualization](<Deliverables/turn-id/title.d3.js>)" })
        EXPECT_NE(text.find(quoted), std::string::npos) << quoted;
    EXPECT_TRUE(tool_paragraph().starts_with("\n"));
    EXPECT_NE(tool_paragraph().find("find_infrastructure_assets"), std::string::npos);
    // Searches the joined text for the blank line together with the first words, which neither
    // part contains on its own.
    EXPECT_NE((text + std::string(tool_paragraph())).find("\n\nUse find_infrastructure_assets"), std::string::npos);
}

}
}
