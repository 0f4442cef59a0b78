// The futures mode's answer: this installation reads no delayed EEX trades.
#pragma once

#include <string>

namespace ampora::companion {

// The exchange offers no open interface for its delayed trades, so the answer says so plainly.
[[nodiscard]] std::string eex_answer();

}
