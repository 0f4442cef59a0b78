// Tests of the lines written to a Codex server, byte for byte.
#include "agent/adapters/codex/codex_lines.h"

#include <gtest/gtest.h>

using namespace pellam_agent;
using ampora::json::Value;

// Compares the line builders' output with literal text, so a changed key order, request id, space
// or fixed member fails a test. The builders take plain arguments and share no state here, so each
// test stands alone. Two checks look at part of the text instead: the effort cases search for the
// member's name, and the developer instructions are tested at their start and end.
TEST(CodexLines, HandshakeLines)
{
    EXPECT_EQ(codex::initialize_line(),
        R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"clientInfo":{"name":"pellam","title":"Pellam","version":"0.1.0"}}})");
    EXPECT_EQ(codex::initialized_line(), R"({"jsonrpc":"2.0","method":"initialized"})");
    EXPECT_EQ(codex::request(101, "account/login/start", Value { { "type", "chatgpt" } }),
        R"({"id":101,"jsonrpc":"2.0","method":"account/login/start","params":{"type":"chatgpt"}})");
}

TEST(CodexLines, ThreadLineTrimsTheModelAndMendsTheFolderName)
{
    // The byte 0xFF is not valid UTF-8, which JSON text must be, so it is expected as the
    // replacement character, bytes EF BF BD.
    EXPECT_EQ(codex::thread_line(std::nullopt, std::filesystem::path("/p/a\xff"), "Be brief.", " gpt-x "),
        "{\"id\":2,\"jsonrpc\":\"2.0\",\"method\":\"thread/start\",\"params\":{\"approvalPolicy\":\"untrusted\","
        "\"approvalsReviewer\":\"user\",\"cwd\":\"/p/a\xef\xbf\xbd\",\"developerInstructions\":\"Be brief.\","
        "\"model\":\"gpt-x\",\"sandbox\":\"danger-full-access\"}}");
    // A resume id changes the method and adds "threadId". A model of blanks trims to nothing, so
    // the member is left out rather than sent empty.
    EXPECT_EQ(codex::thread_line(std::string("0b5a3c2e-1111-4222-8333-444455556666"), "/p", "I", "  "),
        R"({"id":2,"jsonrpc":"2.0","method":"thread/resume","params":{"approvalPolicy":"untrusted","approvalsReviewer":"user","cwd":"/p","developerInstructions":"I","sandbox":"danger-full-access","threadId":"0b5a3c2e-1111-4222-8333-444455556666"}})");
}

TEST(CodexLines, TurnLineCarriesImagesInOrderAndOnlyAPlainEffort)
{
    EXPECT_EQ(codex::turn_line("t", "Hi", std::string("high"), { "QQ==", "Qg==", "Qw==" }),
        R"({"id":3,"jsonrpc":"2.0","method":"turn/start","params":{"approvalPolicy":"untrusted","approvalsReviewer":"user","effort":"high","input":[{"text":"Hi","type":"text"},{"type":"image","url":"data:image/png;base64,QQ=="},{"type":"image","url":"data:image/png;base64,Qg=="},{"type":"image","url":"data:image/png;base64,Qw=="}],"summary":"auto","threadId":"t"}})");
    // A capital letter, seventeen characters and an empty text each drop the member, while the
    // turn line is still built.
    for (const char* effort : { "High", "abcdefghijklmnopq", "" })
        EXPECT_EQ(codex::turn_line("t", "Hi", std::string(effort), {}).find("effort"), std::string::npos) << effort;
}

TEST(CodexLines, AnswersKeepTheRequestIdAsWritten)
{
    // JSON-RPC pairs an answer with its request by id, so the number 7 must stay a number and
    // "r-1" a string.
    EXPECT_EQ(codex::answer(Value(7), codex::AnswerForm::Decision, true),
        R"({"id":7,"jsonrpc":"2.0","result":{"decision":"accept"}})");
    EXPECT_EQ(codex::answer(Value("r-1"), codex::AnswerForm::Elicitation, false),
        R"({"id":"r-1","jsonrpc":"2.0","result":{"action":"decline"}})");
    EXPECT_EQ(
        codex::permissions_answer(Value(9)), R"({"id":9,"jsonrpc":"2.0","result":{"permissions":{},"scope":"turn"}})");
    EXPECT_EQ(codex::refusal(Value(8)),
        R"({"error":{"code":-32601,"message":"Pellam does not handle this request."},"id":8,"jsonrpc":"2.0"})");
    EXPECT_EQ(codex::interrupt_line("th", "tu"),
        R"({"id":4,"jsonrpc":"2.0","method":"turn/interrupt","params":{"threadId":"th","turnId":"tu"}})");
    EXPECT_EQ(codex::key_sign_in_line("sk-1"),
        R"({"id":5,"jsonrpc":"2.0","method":"account/login/start","params":{"apiKey":"sk-1","type":"apiKey"}})");
}

TEST(CodexLines, DeveloperInstructionsEndWithTheReadingRules)
{
    auto text = codex::developer_instructions("  Work on the grid.");
    EXPECT_TRUE(text.starts_with("Work on the grid.\n\nReading files inside this folder needs no permission"));
    EXPECT_TRUE(text.ends_with("is put to the person first."));
    // An empty prompt must not leave the separating blank line at the front.
    EXPECT_TRUE(codex::developer_instructions("").starts_with("Reading files"));
}
