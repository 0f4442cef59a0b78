/*
 * Checks how a chat's access mode and grants settle a policy question, and which grant a request
 * can earn. Requests are written as JSON text and read by input(); outcome() folds the decision
 * and its reason into one string to compare. The grants tests run in both directions: from a
 * request to the grant offered for it, and from a given grant to the requests it covers. Paths are
 * settled by their parts against one fixed project folder, so none of them has to exist.
 */
#include "agent/permissions/access/apply.h"
#include "agent/permissions/access/grants.h"

#include <gtest/gtest.h>

namespace pellam_agent::access {

namespace {

namespace json = ampora::json;
using run::AccessMode;

// Relative paths in the requests below start here, so "../out" means /srv/out.
const std::filesystem::path project = "/srv/p";

json::Value input(std::string_view text) { return json::Value::parse(text); }

// Gives the decision's name, then the reason if there is one, such as "allow chat" or plain "ask".
// A refusal's message and a narrowed input are left out, so tests that care about them look at the
// decision itself.
std::string outcome(const Applied& applied)
{
    std::string out = std::visit(
        [](const auto& d) -> std::string {
            using D = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<D, policy::Allow>)
                return "allow";
            else if constexpr (std::is_same_v<D, policy::AllowWithInput>)
                return "narrow";
            else if constexpr (std::is_same_v<D, policy::Refuse>)
                return "refuse";
            else
                return "ask";
        },
        applied.decision);
    return applied.reason ? out + " " + *applied.reason : out;
}

}

TEST(Apply, ModeByKindMatrix)
{
    // Columns: ask kind; rows: access mode. A Read request, so no shell or sandbox rule applies.
    std::vector<std::string> kinds { "edit", "outside", "command", "web", "other", "pellam-data" };
    struct Row {
        AccessMode mode;
        std::vector<std::string> expected;
    };
    std::vector<Row> rows {
        { AccessMode::Ask, { "ask", "ask", "ask", "ask", "ask", "ask" } },
        { AccessMode::Auto, { "allow auto-edit", "ask", "ask", "ask", "ask", "ask" } },
        { AccessMode::Bash, { "ask", "ask", "ask", "ask", "ask", "ask" } },
        { AccessMode::Full,
            { "allow full-access", "allow full-access", "allow full-access", "allow full-access", "allow full-access",
                "allow full-access" } },
    };
    for (const auto& row : rows) {
        for (size_t k = 0; k < kinds.size(); ++k) {
            // No grants are passed, so the mode alone must settle the question.
            auto applied = apply(policy::Ask { kinds[k], std::nullopt }, row.mode, {}, "Read", input("{}"), project);
            EXPECT_EQ(outcome(applied), row.expected[k]) << int(row.mode) << " " << kinds[k];
        }
    }
    // Only an open question may be changed. A decision the policy has already made keeps its
    // alternative and gets no reason in any mode, full access included.
    for (auto mode : { AccessMode::Ask, AccessMode::Auto, AccessMode::Bash, AccessMode::Full }) {
        for (const policy::Decision& decision : std::vector<policy::Decision> {
                 policy::Allow {}, policy::AllowWithInput { input("{}") }, policy::Refuse { "no" } }) {
            auto applied = apply(decision, mode, { WebGrant {} }, "Bash", input(R"({"command":"ls"})"), project);
            EXPECT_EQ(applied.decision.index(), decision.index());
            EXPECT_FALSE(applied.reason);
        }
    }
}

TEST(Apply, BashModeKeepsTheSandboxAndConsultsNoGrant)
{
    auto request = input(R"({"command":"make"})");
    // Both grants cover this request, one by its digest and one by its text. The same list gives
    // "allow chat" in ask mode, so the "ask" in bash mode comes from the mode and not from a grant
    // that fails to match.
    std::vector<ChatGrant> grants { *exact_command("Bash", request, project), CommandGrant { "make" } };
    policy::Ask command { "command", std::nullopt };
    EXPECT_EQ(outcome(apply(command, AccessMode::Bash, grants, "Bash", request, project)), "ask");
    EXPECT_EQ(outcome(apply(command, AccessMode::Ask, grants, "Bash", request, project)), "allow chat");
    // A JSON true turns the question into a refusal, even with a CommandGrant for "make" in the
    // list. The string "true" further down is not a boolean and leaves the question open.
    auto unsandboxed = apply(command, AccessMode::Bash, grants, "Bash",
        input(R"({"command":"make","dangerouslyDisableSandbox":true})"), project);
    ASSERT_TRUE(std::holds_alternative<policy::Refuse>(unsandboxed.decision));
    EXPECT_EQ(std::get<policy::Refuse>(unsandboxed.decision).message, sandbox_refusal);
    EXPECT_EQ(outcome(apply(command, AccessMode::Bash, grants, "Bash",
                  input(R"({"command":"make","dangerouslyDisableSandbox":"true"})"), project)),
        "ask");
    // Only bash mode keeps Bash to its sandbox; full access allows it.
    EXPECT_EQ(outcome(apply(command, AccessMode::Full, {}, "Bash", request, project)), "allow full-access");
}

TEST(ExactCommand, DigestCoversTheWholeInput)
{
    auto list = exact_command("Bash", input(R"({"description":"list","command":"ls -la"})"), project);
    ASSERT_TRUE(list);
    // A fixed digest pins the hashed bytes. A change to the key order, the spacing or the parts
    // that are hashed would alter it, and grants holding earlier digests would stop matching.
    EXPECT_EQ(list->digest, "89f1cbcb844be985e8ecc6a23a38ff3801308c2ae82f0a79a6fc3af8598e2011");
    // The same command with another description gives another digest, since the input is hashed
    // whole.
    auto files = exact_command("Bash", input(R"({"command":"ls -la","description":"list files"})"), project);
    EXPECT_EQ(files->digest, "7c0ff65ff60c41b2b7a72fe14223ce46dc819ca2fbacac5efd174c6232541e5f");
    // "Shell" counts as a shell tool beside "Bash"; "BashOutput" does not, although its name
    // begins the same way.
    EXPECT_TRUE(exact_command("Shell", input(R"({"command":"ls"})"), project));
    EXPECT_FALSE(exact_command("BashOutput", input(R"({"command":"ls"})"), project));
    // A blank command, a command that is not text and an input that is not an object earn no
    // digest. Neither does a project folder that is not valid UTF-8, because its path becomes part
    // of the hashed JSON.
    EXPECT_FALSE(exact_command("Bash", input(R"({"command":" \t"})"), project));
    EXPECT_FALSE(exact_command("Bash", input(R"({"command":7})"), project));
    EXPECT_FALSE(exact_command("Bash", input(R"("ls")"), project));
    EXPECT_FALSE(exact_command("Bash", input(R"({"command":"ls"})"), "/srv/\xff"));
}

TEST(GrantFor, OffersTheGrantOfEachKind)
{
    // Returns the offered grant as JSON text, or "none". The target is left out by default, which
    // makes the folder come from the request's own path.
    auto offered = [](const std::string& tool, std::string_view request, const std::string& kind,
                       std::optional<std::string> target = std::nullopt) {
        auto grant = grant_for(tool, input(request), kind, target, project);
        return grant ? grant_json(*grant).dump() : std::string("none");
    };
    // A shell request gets this digest both for a "command" and for an "outside" question.
    auto digest = exact_command("Bash", input(R"({"command":"ls"})"), project)->digest;
    EXPECT_EQ(offered("WebFetch", "{}", "web"), R"({"kind":"web"})");
    EXPECT_EQ(offered("Write", "{}", "edit"), R"({"kind":"edit"})");
    EXPECT_EQ(
        offered("Bash", R"({"command":"ls"})", "command"), R"({"kind":"exact-command","digest":")" + digest + "\"}");
    EXPECT_EQ(offered("BashOutput", R"({"command":"ls"})", "command"), "none");
    EXPECT_EQ(
        offered("Bash", R"({"command":"ls"})", "outside"), R"({"kind":"exact-command","digest":")" + digest + "\"}");
    EXPECT_EQ(offered("Read", R"({"file_path":"/etc/hosts"})", "outside", "/etc/hosts"),
        R"({"kind":"outside","folder":"/etc","writes":false})");
    // /srv/p joined with ../out/a.txt settles to /srv/out/a.txt, whose folder is /srv/out. Write
    // is a writing tool, so the grant covers writes.
    EXPECT_EQ(offered("Write", R"({"file_path":"../out/a.txt"})", "outside"),
        R"({"kind":"outside","folder":"/srv/out","writes":true})");
    // The request itself has no "path", so nothing is offered, even though a target is given.
    EXPECT_EQ(offered("Glob", R"({"pattern":"/etc/*"})", "outside", "/etc"), "none");
    // A Grep path is itself the folder, so the settled /var/lib is offered and not its parent.
    EXPECT_EQ(offered("Grep", R"({"path":"/var/log/../lib"})", "outside"),
        R"({"kind":"outside","folder":"/var/lib","writes":false})");
    // The root has no containing folder to offer.
    EXPECT_EQ(offered("Read", R"({"file_path":"/"})", "outside"), "none");
    EXPECT_EQ(offered("Read", "{}", "pellam-data"), "none");
    EXPECT_EQ(offered("Frobnicate", "{}", "other"), "none");
}

TEST(OutsideFolder, ApplyPatchNeedsOneFolder)
{
    EXPECT_EQ(
        outside_folder("ApplyPatch", input(R"({"changes":[{"path":"/o/a"},{"path":"/o/b"}]})"), {}, project), "/o");
    // One grant names one folder, so a patch that touches /o and /q has none to offer. An empty
    // list and a path that is not text give none either.
    EXPECT_FALSE(outside_folder("ApplyPatch", input(R"({"changes":[{"path":"/o/a"},{"path":"/q/b"}]})"), {}, project));
    EXPECT_FALSE(outside_folder("ApplyPatch", input(R"({"changes":[]})"), {}, project));
    EXPECT_FALSE(outside_folder("ApplyPatch", input(R"({"changes":[{"path":1}]})"), {}, project));
    // The path first goes down to /srv/p/a/b; the four ".." then climb to the root, and c is added
    // there.
    EXPECT_EQ(settled("a/./b/../../../../c", project), "/c");
    EXPECT_EQ(settled("/x//y/", project), "/x/y");
}

TEST(Apply, GrantsSettleOnlyWhatTheyCover)
{
    // Ask mode allows nothing by itself, so each "allow chat" below comes from a grant in the
    // list.
    auto applied = [](const std::vector<ChatGrant>& grants, const std::string& kind, const std::string& tool,
                       std::string_view request, std::optional<std::string> target = std::nullopt) {
        return outcome(apply(policy::Ask { kind, target }, AccessMode::Ask, grants, tool, input(request), project));
    };
    EXPECT_EQ(applied({ WebGrant {}, EditGrant {} }, "web", "WebFetch", "{}"), "allow chat");
    EXPECT_EQ(applied({}, "web", "WebFetch", "{}"), "ask");
    EXPECT_EQ(applied({ EditGrant {} }, "command", "Bash", R"({"command":"ls"})"), "ask");
    EXPECT_EQ(applied({ CommandGrant { "ls" } }, "command", "Bash", R"({"command":"ls"})"), "allow chat");
    // Command texts are compared exactly, so the trailing space is enough to ask again.
    EXPECT_EQ(applied({ CommandGrant { "ls" } }, "command", "Bash", R"({"command":"ls "})"), "ask");
    OutsideGrant reading { "/o", false };
    OutsideGrant writing { "/o", true };
    EXPECT_EQ(applied({ reading }, "outside", "Read", R"({"file_path":"/o/a"})", "/o/a"), "allow chat");
    // A reading grant does not stretch to a writing tool in the same folder.
    EXPECT_EQ(applied({ reading }, "outside", "Edit", R"({"file_path":"/o/a"})", "/o/a"), "ask");
    EXPECT_EQ(applied({ writing }, "outside", "Edit", R"({"file_path":"/o/a"})", "/o/a"), "allow chat");
    // The folder must be equal: a grant for /o does not reach /o/sub.
    EXPECT_EQ(applied({ writing }, "outside", "Read", R"({"file_path":"/o/sub/a"})", "/o/sub/a"), "ask");
    // Without a "path" in the request there is no folder to compare, whatever the target says.
    EXPECT_EQ(applied({ reading }, "outside", "Glob", R"({"pattern":"/o/*"})", "/o"), "ask");
    // A folder grant does not cover a shell command, even one that reads a file in that folder.
    EXPECT_EQ(applied({ reading }, "outside", "Bash", R"({"command":"cat /o/a"})"), "ask");
}

}
