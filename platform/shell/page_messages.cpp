// Message shapes and request bodies shared by the loopback and the windowed transport.
#include "platform/shell/page_messages.h"

namespace ampora::shell {

// The payload is nested as a JSON value, not spliced in as text, so a string payload comes out
// quoted and escaped.
std::string event_message(std::string_view event, uint64_t id, const json::Value& payload)
{
    json::Value message = json::Value::object();
    message["type"] = "event";
    message["event"] = event;
    message["id"] = id;
    message["payload"] = payload;
    return json::write(message);
}

std::string channel_message_text(uint64_t channel, const json::Value& envelope)
{
    json::Value message = json::Value::object();
    message["type"] = "channel";
    message["channel"] = channel;
    message["data"] = envelope;
    return json::write(message);
}

Result<InvokeBody> read_invoke_body(Headers headers, std::string body, const json::ReadOptions& options)
{
    InvokeBody payload;
    auto type = headers.find("content-type");
    // A prefix test, so a type followed by parameters still counts as bytes. The lookup above
    // finds the header only if its name was stored in lower case.
    if (type != headers.end() && type->second.starts_with("application/octet-stream")) {
        payload.body = Bytes { std::move(body) };
    } else if (body.empty()) {
        // Empty text is not valid JSON, so it is caught before the reader and a command without
        // arguments needs no body.
        payload.body = json::Value::object();
    } else {
        auto parsed = json::read(body, options);
        if (!parsed)
            return fail("The request body is not valid JSON: " + parsed.error().message);
        payload.body = std::move(*parsed);
    }
    payload.headers = std::move(headers);
    return payload;
}

}
