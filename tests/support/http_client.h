// A small blocking HTTP/WebSocket client for tests of the loopback transport.
#pragma once

#include "platform/json/json.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ampora::testing {

struct HttpReply {
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers;

    // The body read as JSON (null when it is not JSON).
    json::Value json() const;
};

// Sends one request to 127.0.0.1:<port>. `headers` may override Host; a header given an empty
// value is left out.
HttpReply http_request(uint16_t port, const std::string& method, const std::string& target,
    const std::string& body = {}, std::map<std::string, std::string> headers = {});

// POST /invoke/<command> with the bearer token and a JSON body.
HttpReply invoke(uint16_t port, const std::string& token, const std::string& command, const std::string& json_body,
    std::map<std::string, std::string> headers = {});

enum class AfterPieces {
    // The connection stays open for the answer.
    KeepSending,
    // The client stops sending (a half-close), as when a body breaks off.
    StopSending,
};

// Writes a request as it is given: `head` through its blank line, then every piece `next` gives
// until it gives none, and reads the answer. Lets a test send a body larger than it would want
// to hold, or declare more than it sends. A status of 0 means no answer came.
HttpReply send_in_pieces(uint16_t port, const std::string& head,
    const std::function<std::optional<std::string>()>& next, AfterPieces after = AfterPieces::KeepSending);

// A WebSocket client connection to /events.
class EventSocketClient {
public:
    // Opens the socket; `status` is 101 on success or the HTTP status of the refusal.
    EventSocketClient(uint16_t port, const std::string& target, std::map<std::string, std::string> headers = {});
    ~EventSocketClient();

    int status() const;
    // The next text message, waiting up to `timeout_ms`; empty on time-out or close.
    std::string next(int timeout_ms = 5000);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
