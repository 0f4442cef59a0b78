/*
 * Lists one run's approvals and passes an answer on to that run. Listing takes the host's
 * approvals and drops those of other runs. An allow that is to be remembered first searches this
 * list for an exact-command digest, and only then is the run given the answer.
 */
#include "agent/project/turn_approvals.h"

namespace quillon_lib::project_agent {

boost::asio::awaitable<std::vector<pellam_agent::run::ApprovalView>> project_approvals(
    std::shared_ptr<pellam_agent::AgentHost> host, std::string run_id)
{
    auto [all, seen] = co_await host->approvals(std::nullopt, std::chrono::nanoseconds::zero());
    std::erase_if(all, [&](const auto& view) { return view.run_id != run_id; });
    co_return all;
}

boost::asio::awaitable<ampora::Result<std::optional<std::string>>> answer_project_approval(
    std::shared_ptr<pellam_agent::AgentHost> host, std::string run_id, std::string approval_id, bool allow,
    bool remember)
{
    // Stays empty for a denial or a one-time allow, which makes the last argument of
    // answer_approval false.
    std::optional<std::string> digest;
    if (allow && remember) {
        for (const auto& view : co_await project_approvals(host, run_id)) {
            if (view.approval_id != approval_id || view.too_large || !view.grant)
                continue;
            if (auto* exact = std::get_if<pellam_agent::access::ExactCommandGrant>(&*view.grant))
                digest = exact->digest;
        }
        // Must come before the run is answered, so that the approval can still be answered without
        // remembering.
        if (!digest)
            co_return ampora::fail(std::string(cannot_save_text));
    }
    auto run = host->run(run_id);
    if (!run)
        co_return std::unexpected(run.error());
    auto settled = (*run)->answer_approval(approval_id, allow, digest.has_value());
    if (!settled)
        co_return std::unexpected(settled.error());
    co_return digest;
}

}
