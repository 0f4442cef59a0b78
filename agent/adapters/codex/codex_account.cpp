// Reading an account result.
#include "agent/adapters/codex/codex_account.h"

#include "agent/adapters/codex/message_fields.h"

namespace pellam_agent::codex {

CodexAccount CodexAccount::from_result(const ampora::json::Value& result)
{
    CodexAccount account;
    const auto* found = field(result, "account");
    if (!found || found->is_null())
        return account;
    account.signed_in = true;
    account.type = text_field(*found, "type");
    account.email = text_field(*found, "email");
    account.plan_type = text_field(*found, "planType");
    return account;
}

}
