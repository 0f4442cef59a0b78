// Checks of the two structured documents the library stores: chat sessions and workbooks.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"

#include <string_view>

namespace quillon_lib::library::store {

// A session object: its id, provider ("codex" or "claude"), instructions, template, attachments
// and messages; otherwise "Unsupported session JSON".
[[nodiscard]] ampora::Result<void> validate_session(const ampora::json::Value& session, std::string_view item_id);

// A workbook document whose sheet order names each of its sheets once; otherwise
// "Invalid Univer workbook", or the JSON reader's text.
[[nodiscard]] ampora::Result<void> validate_workbook(std::string_view bytes);

}
