// A run's permission flow: each request decided, allowed, refused or put to the person as an
// approval, the approval's waiter, the person's answer and the listing.
#include "agent/host/run.h"

#include "agent/programs/agent_error.h"
#include "agent/programs/random_id.h"

namespace pellam_agent::run {

namespace json = ampora::json;

namespace {

// Measured in bytes of the input written as JSON. Exactly 262'144 bytes are still shown in full;
// one byte more makes the approval carry a summary, and a person's allow of it then counts as a
// refusal.
constexpr size_t largest_shown_input = 262'144;

}

// Without a describer set, the input is shown as it came, in either form.
json::Value Run::described(const json::Value& input, Description how) const
{
    return m_describe ? m_describe(input, how) : input;
}

// Takes one request through credentials, stop, rules and approval, in that order. Each path either
// answers the program once before returning, or hands the reply to approval_waiter, which then
// owes the answer.
boost::asio::awaitable<void> Run::permission(outcome::Permission request)
{
    // Keeps the run alive across the suspensions below, since the coroutine is spawned and nobody
    // awaits it.
    auto self = shared_from_this();
    const auto& decision = *request.decision;
    std::optional<std::string> target;
    if (auto* ask = std::get_if<policy::Ask>(&decision))
        target = ask->target;
    // Checked before the rules are applied, so neither an access mode nor a remembered grant can
    // let a call through that carries a credential. The target of an Ask is checked too, as it
    // goes into the approval event.
    if (includes_credential(request.tool, request.input, target)) {
        co_await answer(request.reply, false, request.input, credential_refusal, request.decides_step);
        co_return;
    }
    if (stop_requested()) {
        co_await answer(request.reply, false, request.input, person_refusal, request.decides_step);
        co_return;
    }
    AccessMode access;
    std::vector<access::ChatGrant> grants;
    {
        // Mode and grants are copied together, so the rules see one consistent pair and run
        // without the lock.
        std::lock_guard lock(m_access_mutex);
        access = m_access;
        grants = m_grants;
    }
    auto applied = m_settings->rules->apply(decision, access, grants, request.tool, request.input, m_working_folder);
    if (applied.reason) {
        // The kind is read from the decision as it stood before mode and grants were applied. A
        // decision that was no Ask gives an empty kind.
        auto* asked = std::get_if<policy::Ask>(&decision);
        push(event::StepAllowed { request.tool, described(request.input, Description::Summary),
            asked ? asked->kind : std::string(), *applied.reason });
    }
    if (std::holds_alternative<policy::Allow>(applied.decision)) {
        co_await answer(request.reply, true, request.input, "", request.decides_step);
        co_return;
    }
    // The narrowed input, not the requested one, goes into both the event and the answer.
    if (auto* narrowed = std::get_if<policy::AllowWithInput>(&applied.decision)) {
        push(event::StepNarrowed { request.tool, described(narrowed->input, Description::ApprovalCard) });
        co_await answer(request.reply, true, narrowed->input, "", request.decides_step);
        co_return;
    }
    if (auto* refused = std::get_if<policy::Refuse>(&applied.decision)) {
        co_await answer(request.reply, false, request.input, refused->message, request.decides_step);
        co_return;
    }
    // Allow, AllowWithInput and Refuse have returned by now. A further alternative in the decision
    // needs its own branch above, or std::get throws here.
    const auto& ask = std::get<policy::Ask>(applied.decision);
    auto approval_id = random_id();
    if (!approval_id) {
        // Without an id nobody could answer: refused, never allowed.
        co_await answer(request.reply, false, request.input, person_refusal, request.decides_step);
        co_return;
    }
    auto [sender, receiver] = ampora::runtime::OneShot<Settlement>::make();
    bool too_large = json::write(request.input).size() > largest_shown_input;
    std::optional<access::ChatGrant> offered;
    if (!too_large && !(access == AccessMode::Bash && request.tool == "Bash"))
        offered = m_settings->rules->grant_for(request.tool, request.input, ask.kind, ask.target, m_working_folder);
    auto display = described(request.input, too_large ? Description::Summary : Description::ApprovalCard);
    bool inserted = false;
    {
        std::lock_guard lock(m_state_mutex);
        // Tested under the same lock as the insert, so no approval is added once a stop reason is
        // set or the run is closed.
        if (!m_state.stop_reason && !m_state.closed) {
            m_state.approvals.insert_or_assign(*approval_id,
                PendingApproval { std::move(sender), request.tool, ask.target, offered,
                    too_large ? display : request.input, ask.kind, now_ms(), too_large });
            inserted = true;
        }
    }
    if (!inserted) {
        co_await answer(request.reply, false, request.input, person_refusal, request.decides_step);
        co_return;
    }
    // Pushed after the insert, so an answer sent on seeing this event finds the approval in the
    // map.
    push(event::Approval { *approval_id, request.tool, display, ask.kind, ask.target });
    // Raised here and again on settlement, so the number counts changes, not open approvals.
    m_approval_changes->modify([](uint64_t& count) { ++count; });
    announce("approval");
    spawn(approval_waiter(*approval_id, std::move(receiver), std::move(request.reply), std::move(request.input),
        std::move(request.decides_step)));
}

// Waits for the settlement, then withdraws the approval, answers the program and records the end.
// A timeout, a dropped sender or a stop all count as a refusal.
boost::asio::awaitable<void> Run::approval_waiter(std::string approval_id,
    ampora::runtime::OneShot<Settlement>::Receiver receiver, Reply reply, json::Value input,
    std::optional<std::string> decides_step)
{
    auto self = shared_from_this();
    ampora::runtime::OneShotEnd end {};
    auto settlement = co_await receiver.wait(m_settings->approval_wait, end);
    Settlement used;
    if (end == ampora::runtime::OneShotEnd::TimedOut)
        used = { false, "timeout", std::nullopt };
    else if (end == ampora::runtime::OneShotEnd::Dropped || !settlement)
        used = { false, "stopped", std::nullopt };
    else if (stop_requested())
        used = { false, "stopped", std::nullopt };
    else
        used = std::move(*settlement);
    {
        std::lock_guard lock(m_state_mutex);
        // Erased before the answer is written, so the listing no longer shows it and a late
        // answer_approval gets AlreadySettled.
        m_state.approvals.erase(approval_id);
    }
    m_approval_changes->modify([](uint64_t& count) { ++count; });
    announce("approval-settled");
    co_await answer(reply, used.allowed, input, person_refusal, decides_step);
    push(event::ApprovalSettled { approval_id, used.allowed, used.by, used.grant });
}

// Settles one approval and, when a grant is remembered, the other open approvals which that grant
// now covers.
ampora::Result<void> Run::answer_approval(const std::string& approval_id, bool allow, bool remember)
{
    std::optional<ampora::runtime::OneShot<Settlement>::Sender> slot;
    bool too_large = false;
    std::optional<access::ChatGrant> offered;
    {
        std::lock_guard lock(m_state_mutex);
        auto it = m_state.approvals.find(approval_id);
        if (it == m_state.approvals.end() || !it->second.answer)
            return agent_fail(AgentErrorKind::AlreadySettled);
        // Taking the sender out marks the approval as answered while its entry waits for the
        // waiter to erase it. Of two simultaneous answers, the first gets the sender and the
        // second AlreadySettled.
        slot = std::exchange(it->second.answer, std::nullopt);
        too_large = it->second.too_large;
        offered = it->second.offered_grant;
    }
    bool allowed = allow && !too_large;
    bool granted = remember && allowed && offered;
    if (granted) {
        // Stored before the answer is sent, so the program's next request is already judged with
        // the new grant.
        std::lock_guard lock(m_access_mutex);
        m_grants.push_back(*offered);
    }
    slot->send({ allowed, "person", granted ? offered : std::nullopt });
    if (!granted)
        return {};

    AccessMode access;
    std::vector<access::ChatGrant> grants;
    {
        std::lock_guard lock(m_access_mutex);
        access = m_access;
        grants = m_grants;
    }
    // Senders are collected under the lock and used after it is released, because each woken
    // waiter takes m_state_mutex itself.
    std::vector<std::pair<ampora::runtime::OneShot<Settlement>::Sender, std::string>> covered;
    {
        std::lock_guard lock(m_state_mutex);
        for (auto& [id, approval] : m_state.approvals) {
            if (!approval.answer)
                continue;
            // The Ask is rebuilt from the stored kind and target and put through the same rules as
            // a new request. With three others open and a reason given for two, those two are
            // allowed and the third keeps waiting.
            auto applied = m_settings->rules->apply(policy::Ask { approval.kind, approval.target }, access, grants,
                approval.tool, approval.shown_input, m_working_folder);
            if (applied.reason)
                covered.emplace_back(std::move(*std::exchange(approval.answer, std::nullopt)), *applied.reason);
        }
    }
    for (auto& [sender, reason] : covered)
        sender.send({ true, reason, std::nullopt });
    return {};
}

std::vector<ApprovalView> Run::approvals()
{
    std::vector<ApprovalView> views;
    std::lock_guard lock(m_state_mutex);
    // An approval already answered is still listed until its waiter has erased it.
    for (const auto& [id, approval] : m_state.approvals) {
        views.push_back({ m_id, m_project, id, std::string(harness_display_name(m_harness)), approval.tool,
            approval.shown_input, approval.too_large, approval.kind, approval.target, approval.offered_grant, m_thread,
            approval.at_ms, approval.at_ms + 300'000 });
    }
    return views;
}

}
