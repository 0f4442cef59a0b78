// What both transports hand the page: the event and channel message shapes, and the reading of a
// command request's body into its arguments.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/shell/invoke.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ampora::shell {

// {"type":"event","event":<name>,"id":<n>,"payload":<value>}
std::string event_message(std::string_view event, uint64_t id, const json::Value& payload);
// {"type":"channel","channel":<id>,"data":<envelope>}
std::string channel_message_text(uint64_t channel, const json::Value& envelope);

// Raw bytes for "application/octet-stream", else a JSON value (an empty body counts as {}).
// Fails with "The request body is not valid JSON: ..." for malformed JSON. The body's text is
// released on return, so only the value read from it outlives the call.
Result<InvokeBody> read_invoke_body(Headers headers, std::string body, const json::ReadOptions& options = {});

}
