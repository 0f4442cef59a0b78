// Tests of the read-only command recogniser over a real temporary project.
#include "agent/adapters/codex/command_recogniser.h"
#include "agent/permissions/policy/decide.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

using namespace pellam_agent;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;
using quillon_lib::library::testing::write_program;
namespace fs = std::filesystem;

namespace {

std::string shown(const policy::Decision& decision)
{
    if (std::holds_alternative<policy::Allow>(decision))
        return "allow";
    // The target follows the kind after a space, so an ask of kind "outside" about /t/x reads
    // "outside /t/x"; an ask without a target is the bare kind.
    if (auto* ask = std::get_if<policy::Ask>(&decision))
        return ask->kind + (ask->target ? " " + *ask->target : "");
    // No expectation in these tests uses this word, so such a decision fails the comparison and
    // shows in its message.
    return "refuse";
}

class CommandRecogniser : public ::testing::Test {
protected:
    CommandRecogniser()
    {
        write_file(project / "a.csv", "1\n");
        write_file(project / "notes/b.md", "b\n");
        write_file(project / ".pellam/state.json", "{}");
        write_file(temp.path() / "elsewhere/c.txt", "c\n");
        write_program(codex_package / "vendor/x86_64-unknown-linux-musl/codex-path/rg", "#!/bin/sh\n");
        write_program(codex_package / "bin/codex.js", "#!/bin/sh\n");
    }

    std::string decide(const std::string& script, const codex::CommandPrograms& programs)
    {
        // Quoted for the outer shell as Codex reports it: each single quote as '\''.
        std::string quoted = "'";
        // The script ls 'a' becomes 'ls '\''a'\''' once the last quote is added, which the outer
        // splitting turns back into one word.
        for (char c : script)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        // The project is both working folder and root here, so relative operands resolve inside
        // it.
        return shown(codex::decide_command("/bin/zsh -c " + quoted + "'", project, project, programs, judge));
    }

    // Each read a command would make is judged by the permission policy itself.
    codex::PolicyJudge judge = [](const std::string& tool, const ampora::json::Value& input, const fs::path& root) {
        return policy::decide(tool, input, root);
    };
    // Must stay above the two paths below: members are built in declaration order, and both
    // initialisers call temp.path().
    TempFolder temp;
    fs::path project = temp.path() / "project";
    fs::path codex_package = temp.path() / "lib/node_modules/@openai/codex";
};

}

TEST_F(CommandRecogniser, FindsTheSearchProgramThatComesWithCodex)
{
    auto programs = codex::CommandPrograms::of(codex_package / "bin/codex.js");
    ASSERT_TRUE(programs.codex_search_folder);
    EXPECT_EQ(*programs.codex_search_folder, codex_package / "vendor/x86_64-unknown-linux-musl/codex-path");
    // The Codex folder comes first and four system folders follow, which is why /usr/bin is at
    // index 1.
    EXPECT_EQ(programs.search_folders.size(), 5u);
    EXPECT_EQ(programs.search_folders[1], "/usr/bin");
    // A Codex path that does not exist leaves the folder empty instead of failing.
    EXPECT_FALSE(codex::CommandPrograms::of(temp.path() / "missing").codex_search_folder);
}

TEST_F(CommandRecogniser, FindsTheSearchProgramBesideCodexInAFlatLayout)
{
    // As `npm install --prefix` lays it out: the platform package beside Codex's, not inside it.
    auto flat = temp.path() / "flat/node_modules/@openai";
    write_program(flat / "codex/bin/codex.js", "#!/bin/sh\n");
    write_program(flat / "codex-linux-x64/vendor/x86_64-unknown-linux-musl/codex-path/rg", "#!/bin/sh\n");
    auto programs = codex::CommandPrograms::of(flat / "codex/bin/codex.js");
    ASSERT_TRUE(programs.codex_search_folder);
    EXPECT_EQ(*programs.codex_search_folder, flat / "codex-linux-x64/vendor/x86_64-unknown-linux-musl/codex-path");

    // And in the real Codex the tests run, installed that way.
    auto installed = fs::path(AMPORA_SOURCE_DIR) / "tests/agent_programs/node_modules";
    // The checks on the made-up layout have already run, so a skip gives up only the check against
    // an installed Codex.
    if (!fs::exists(installed / ".bin/codex"))
        GTEST_SKIP() << "the agent programs are not installed: run scripts/setup";
    // npm links programs into .bin on Linux, so this also covers a start from a link instead of
    // from the script itself.
    auto real = codex::CommandPrograms::of(installed / ".bin/codex");
    ASSERT_TRUE(real.codex_search_folder);
    EXPECT_TRUE(fs::exists(*real.codex_search_folder / "rg")) << *real.codex_search_folder;
}

TEST_F(CommandRecogniser, DecidesEachScript)
{
    // With the Codex folder included, rg is found even where the system has none. The other
    // programs must exist in the system folders for their "allow" rows to pass.
    auto programs = codex::CommandPrograms::of(codex_package / "bin/codex.js");
    const std::string outside = (temp.path() / "elsewhere").string();
    // In `decision`, "command" is a question about the command as a whole, while "outside" and
    // "pellam-data" are questions about what it would read.
    struct Case {
        std::string script;
        std::string decision;
    };
    // Many rows are near misses of an allowed one. An option after an operand asks (cat a.csv -n),
    // as does grep on a folder instead of a file. For rg, --no-config and --no-ignore alone give
    // "pellam-data" because the search would reach .pellam; adding a glob that excludes it gives
    // "allow", but only with the glob in single quotes, since the same glob bare or in double
    // quotes is not plain enough for the strict splitting. Excluding some other name, such as
    // !secret, does not help.
    const Case cases[] = {
        { "ls -la", "allow" },
        { "ls -l -lc", "command" },
        { "ls " + outside, "outside " + outside },
        { "cat a.csv", "allow" },
        { "cat -n ./a.csv notes/b.md", "allow" },
        { "cat a.csv | head", "command" },
        { "cat", "command" },
        { "cat a.csv -n", "command" },
        { "cat .pellam/state.json", "pellam-data" },
        { "cat " + outside + "/c.txt", "outside " + outside + "/c.txt" },
        { "nl a.csv", "allow" },
        { "wc -lw a.csv", "allow" },
        { "wc -x a.csv", "command" },
        { "sed -n \"1,5p\" a.csv", "allow" },
        { "sed -n 3,$p a.csv", "command" },
        { "sed -n p a.csv", "command" },
        { "head -n 20 a.csv", "allow" },
        { "tail -5 a.csv", "allow" },
        { "head -n ab a.csv", "command" },
        { "head -", "command" },
        { "pwd", "allow" },
        { "pwd x", "command" },
        { "grep -rn total a.csv", "command" },
        { "grep -n total .", "command" },
        { "grep -n total a.csv", "allow" },
        { "grep -e total -A 2 a.csv notes/b.md", "allow" },
        { "rg -n total", "command" },
        { "rg -n --no-config --no-ignore total", "pellam-data" },
        { "rg -n --no-config --no-ignore --iglob '!.pellam' total", "allow" },
        { "rg -n --no-config --no-ignore --iglob \"!.pellam\" total", "command" },
        { "rg --no-config --no-ignore --glob=!.[pP][eE][lL][lL][aA][mM] -tpy -C3 total notes", "command" },
        { "rg --no-config --no-ignore -g '!.[pP][eE][lL][lL][aA][mM]' -t py -C 3 total notes", "allow" },
        { "rg --no-config --no-ignore -g=!.pellam total", "command" },
        { "rg --no-config --no-ignore --iglob !secret total", "command" },
        { "rg --no-config --no-ignore --files --max-count=3 '--iglob=!.pellam/**'", "allow" },
        { "rg -nA3 --no-config --no-ignore --iglob '!.pellam' -e total " + outside, "outside " + outside },
        { "cat a.csv; rm a.csv", "command" },
        { "cat $HOME", "command" },
        { "ls *", "command" },
        { "ls ~", "command" },
        { "cat `x`", "command" },
        { "cat \"a.csv", "command" },
        { "cat =a.csv", "command" },
        { "cat a\x01.csv", "command" },
        { "rm a.csv", "command" },
        { "", "command" },
    };
    // Every row fails on the same source line, so the script is printed to tell them apart; EXPECT
    // lets the later rows still run.
    for (const auto& test : cases)
        EXPECT_EQ(decide(test.script, programs), test.decision) << test.script;
}

TEST_F(CommandRecogniser, OnlyCommandsWrappedInAShellAndFoundInSystemFoldersAreRead)
{
    auto programs = codex::CommandPrograms::with(std::nullopt);
    // Splits into two words with no shell in front, so there is no wrapped script to judge.
    EXPECT_EQ(shown(codex::decide_command("cat a.csv", project, project, programs, judge)), "command");
    // The trailing x makes four words, and a wrapper must have exactly three.
    EXPECT_EQ(shown(codex::decide_command("/bin/sh -c 'cat a.csv' x", project, project, programs, judge)), "command");
    // Double quotes outside give the same third word as single quotes, so the decision does not
    // depend on which the report used.
    EXPECT_EQ(
        shown(codex::decide_command("/usr/bin/bash -c \"cat a.csv\"", project, project, programs, judge)), "allow");
    // A program met first in a folder that is not the system's own is not trusted.
    auto sbin = temp.path() / "sbin";
    write_program(sbin / "cat", "#!/bin/sh\n");
    // The system's own folder comes second, so this shows that the search stops at the first match
    // and does not go on to a better one.
    codex::CommandPrograms shadowed { { sbin, "/usr/bin" }, std::nullopt };
    EXPECT_EQ(shown(codex::decide_command("/bin/sh -c 'cat a.csv'", project, project, shadowed, judge)), "command");
    // The working folder outside the project is asked about with its folder.
    auto outside = temp.path() / "elsewhere";
    // The expected target is the folder, not the c.txt that the command names.
    EXPECT_EQ(shown(codex::decide_command("/bin/sh -c 'cat c.txt'", outside, project, programs, judge)),
        "outside " + outside.string());
}

TEST(CommandWords, PathsAndSplitting)
{
    EXPECT_EQ(codex::path_from("/p", "a/"), "/p/a");
    EXPECT_EQ(codex::path_from("/p", "./"), "/p");
    EXPECT_EQ(codex::path_from("/p", "."), "/p");
    EXPECT_EQ(codex::path_from("/p", "/"), "/");
    EXPECT_EQ(codex::path_from("/p", "/etc//"), "/etc");
    // The ".." stays in place: when the folder before it is a link, folding it away as text could
    // name a different file.
    EXPECT_EQ(codex::path_from("/p", "../x"), "/p/../x");
    EXPECT_EQ(codex::split_script("grep 'a b' \"c d\"x"), (std::vector<std::string> { "grep", "a b", "c dx" }));
    // Bytes above ASCII count as plain characters outside quotes, unlike the control byte in the
    // table of scripts.
    EXPECT_EQ(codex::split_script("cat caf\xc3\xa9.csv"), (std::vector<std::string> { "cat", "caf\xc3\xa9.csv" }));
    // Blank scripts give nothing rather than an empty list. The others hold an expansion, an
    // unclosed quote, a backslash inside double quotes, a newline and a "#", and each one rejects
    // the whole script.
    for (const char* script : { "", "  ", "a \"$x\"", "a 'b", "a \"b\\c\"", "a\nb", "a#b" })
        EXPECT_EQ(codex::split_script(script), std::nullopt) << script;
    // One word that looks like an option voids the whole result; dropping just that word would
    // hide an option nobody had checked.
    EXPECT_EQ(codex::reads_of({ "a", "-b" }), std::nullopt);
}
