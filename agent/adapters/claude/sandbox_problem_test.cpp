#include "agent/adapters/claude/sandbox_problem.h"

#include <gtest/gtest.h>

namespace pellam_agent::claude {

TEST(SandboxProblem, NamesWhatIsMissingAndWhatToInstall)
{
    const std::string install
        = "Install bubblewrap and socat (for example with \"sudo apt install bubblewrap socat\"), "
          "then start the turn again.";
    struct Case {
        std::string line;
        std::optional<std::string> sentence;
    };
    const Case cases[] = {
        { "Error: sandbox required but unavailable: sandbox is enabled but dependencies are missing: socat not "
          "installed · install missing tools (e.g. apt install bubblewrap socat) or see https://example.test",
            "Claude Code cannot run commands in its sandbox on this device: socat is not installed. " + install },
        { "Error: sandbox required but unavailable: dependencies are missing: bubblewrap (bwrap) not installed, socat "
          "not installed",
            "Claude Code cannot run commands in its sandbox on this device: bubblewrap and socat are not installed. "
                + install },
        // Whatever else the report holds (a key it echoed, say) stays out of the sentence.
        { "Error: sandbox required but unavailable: sk-ant-secret-1 is odd",
            "Claude Code cannot run commands in its sandbox on this device. " + install },
        { "Error: socat not installed", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& one : cases)
        EXPECT_EQ(sandbox_problem(one.line), one.sentence) << one.line;
}

}
