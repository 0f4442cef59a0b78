// The seam between a run and the protocol of its agent program: the reader that turns each
// output line into outcomes, and the reply form that answers one permission request.
#pragma once

#include "agent/permissions/decision.h"
#include "agent/programs/agent_event.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pellam_agent::run {

// How to answer one request of the program: the line for (allowed, input, refusal message).
struct Reply {
    std::function<std::string(bool allowed, const ampora::json::Value& input, std::string_view message)> line;
};

namespace outcome {
// An event to store. A step marked `needs_decision` may only finish after the answer to the
// request that decides it has been written.
struct Event {
    EventKind kind;
    bool needs_decision = false;
};
// A tool request to decide. Without a decision the policy is asked; `decides_step` names the
// step (its tool use id) that this request's answer allows or refuses.
struct Permission {
    Reply reply;
    std::string tool;
    ampora::json::Value input;
    std::optional<policy::Decision> decision;
    std::optional<std::string> decides_step;
};
// A line for the program's input (an answer to an unsupported request, a protocol line).
struct Send {
    std::string line;
};
// The line that starts the turn: written unless a stop came first, then the input is closed.
struct TurnStart {
    std::string line;
};
// The line that interrupts the turn: kept for a stop, written at once when one came already.
struct Interrupt {
    std::string line;
};
}

using Outcome
    = std::variant<outcome::Event, outcome::Permission, outcome::Send, outcome::TurnStart, outcome::Interrupt>;

class Reader {
public:
    virtual ~Reader() = default;
    // The outcomes of one output line, in the order they are carried out.
    virtual std::vector<Outcome> read(std::string_view line) = 0;
};

// A tool input as the program's adapter shows it: a short summary, or the form for an
// approval card.
enum class Description { Summary, ApprovalCard };
using Describer = std::function<ampora::json::Value(const ampora::json::Value& input, Description how)>;

}
