// The requests both the router and the loopback transport must answer alike, as one table: the
// router is tested on it directly, the loopback transport over real HTTP.
#pragma once

#include "platform/shell/request_router.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ampora::testing {

enum class Token { Valid, Missing, Wrong, AsBasic };
enum class Sent { Whole, Half };

struct RouterCase {
    const char* label;
    std::string method = "POST";
    std::string target = "/invoke/echo";
    Token token = Token::Valid;
    // "{port}" stands for the server's port.
    std::string host = "127.0.0.1:{port}";
    std::optional<std::string> origin;
    std::string body = "{}";
    // Half: the request declares the whole body but only half of it arrives.
    Sent sent = Sent::Whole;
    shell::Readiness readiness = shell::Readiness::Ready;
    int status = 200;
    // The start of the answer's text; empty when the answer is the command's.
    std::string text;
    bool runs = false;
};

inline constexpr std::string_view table_token = "test-token-123";

// The table's command "small" takes at most 1 MiB; every other command the default.
inline shell::BodyRule table_body_rule(std::string_view command)
{
    if (command == "small")
        return { 1024 * 1024, {} };
    return {};
}

inline std::string with_port(std::string text, uint16_t port)
{
    for (auto at = text.find("{port}"); at != std::string::npos; at = text.find("{port}"))
        text.replace(at, 6, std::to_string(port));
    return text;
}

// The Authorization header a case sends, if any.
inline std::optional<std::string> authorization(Token token)
{
    switch (token) {
    case Token::Valid:
        return "Bearer " + std::string(table_token);
    case Token::Wrong:
        return "Bearer test-token-124";
    case Token::AsBasic:
        return "Basic " + std::string(table_token);
    case Token::Missing:
        break;
    }
    return std::nullopt;
}

inline std::vector<RouterCase> router_cases()
{
    using shell::Readiness;
    // A JSON object of exactly `size` bytes.
    auto object_of = [](size_t size) { return "{\"a\":\"" + std::string(size - 8, 'x') + "\"}"; };
    const std::string no_token = "The request carries no valid token.";
    const std::string foreign_host = "This address is not served.";
    const std::string foreign_site = "Requests from other sites are refused.";
    return {
        { .label = "a command runs", .runs = true },
        { .label = "localhost is ours too", .host = "localhost:{port}", .runs = true },
        { .label = "our own origin", .origin = "http://localhost:{port}", .runs = true },
        { .label = "no token", .token = Token::Missing, .status = 401, .text = no_token },
        { .label = "wrong token", .token = Token::Wrong, .status = 401, .text = no_token },
        { .label = "token as basic", .token = Token::AsBasic, .status = 401, .text = no_token },
        { .label = "foreign host", .host = "evil.example:{port}", .status = 403, .text = foreign_host },
        { .label = "our address on another port", .host = "127.0.0.1:1", .status = 403, .text = foreign_host },
        { .label = "foreign origin", .origin = "http://evil.example", .status = 403, .text = foreign_site },
        { .label = "null origin", .origin = "null", .status = 403, .text = foreign_site },
        { .label = "foreign origin without token",
            .token = Token::Missing,
            .origin = "http://evil.example",
            .status = 403,
            .text = foreign_site },
        { .label = "command by GET",
            .method = "GET",
            .body = "",
            .status = 405,
            .text = "Commands are sent with POST." },
        { .label = "page by PUT", .method = "PUT", .target = "/", .status = 405, .text = "Only GET is served here." },
        { .label = "page without token", .method = "GET", .target = "/", .token = Token::Missing, .body = "" },
        { .label = "page for a foreign host",
            .method = "GET",
            .target = "/",
            .host = "evil.example",
            .body = "",
            .status = 403,
            .text = foreign_host },
        { .label = "missing page",
            .method = "GET",
            .target = "/nothing.js",
            .body = "",
            .status = 404,
            .text = "Not found." },
        { .label = "still starting",
            .readiness = Readiness::Starting,
            .status = 503,
            .text = "Ampora is still starting." },
        { .label = "still starting, no token",
            .token = Token::Missing,
            .readiness = Readiness::Starting,
            .status = 401,
            .text = no_token },
        { .label = "body at the limit", .target = "/invoke/small", .body = object_of(1024 * 1024), .runs = true },
        { .label = "body over the limit",
            .target = "/invoke/small",
            .body = object_of(1024 * 1024 + 1),
            .status = 413,
            .text = "The request body is larger than 1 MiB." },
        { .label = "body broken off",
            .body = object_of(4096),
            .sent = Sent::Half,
            .status = 400,
            .text = "The request body was not received whole." },
        { .label = "malformed JSON", .body = "{\"a\":", .status = 400, .text = "The request body is not valid JSON: " },
        { .label = "duplicate key",
            .body = R"({"a":1,"a":2})",
            .status = 400,
            .text = "The request body is not valid JSON: duplicate field `a`" },
    };
}

}
