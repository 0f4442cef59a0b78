// What a page's request gets, decided in one place for both transports: a refusal, an asset, an
// event socket or a command call. The head alone decides whether a body is read at all.
#pragma once

#include "platform/json/json.h"
#include "platform/shell/invoke.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ampora::shell {

// Where the windows' pages live: the custom scheme registered by the windowed shell.
inline constexpr std::string_view page_origin = "ampora://localhost";

// How large one command's request body may be, and where its arguments carry byte arrays.
struct BodyRule {
    uint64_t limit = 512ull * 1024 * 1024;
    std::vector<json::BytePath> byte_arrays;
};

// The rule for a command name. The program knows its commands; the shell does not.
using BodyRules = std::function<BodyRule(std::string_view command)>;

enum class Readiness { Starting, Ready };

// A request as far as its head: everything a refusal may look at.
struct RequestHead {
    std::string method;
    // Path and query: "/invoke/library_info", "/panel.html?canvas".
    std::string target;
    // The address the request was sent to: the Host header, or the custom scheme's host.
    std::string host;
    // Lower-case names.
    Headers headers;
    // The window transport's caller: the label of the sending web view ("" when it is none of ours).
    std::string window;

    // Adds a header under its lower-case name, as every route looks it up.
    void add_header(std::string_view name, std::string_view value);
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    // Shared with the command that wrote it (a kept listing, say): the transports send it from
    // there without a copy. None for an empty body.
    SharedText body;

    std::string_view header(std::string_view name) const;
    std::string_view body_text() const { return body ? std::string_view(*body) : std::string_view(); }
};

// The head is fine: read a body of at most `limit` bytes for `command`.
struct ReadBody {
    std::string command;
    uint64_t limit = 0;
    std::vector<json::BytePath> byte_arrays;
    std::string window;
    std::string page;
    // The headers a command is given: no credentials.
    Headers headers;
};

// The head is fine: open the page's event socket.
struct OpenEvents {
    std::string window;
    std::string page;
};

using HeadDecision = std::variant<Response, ReadBody, OpenEvents>;

// How reading a body ended.
enum class BodyRead {
    Whole,
    // Longer than the limit; nothing past the limit was kept.
    TooLarge,
    // A read error, or the connection ended before the declared length arrived.
    Broken,
    // The whole body did not arrive in time.
    TimedOut,
};

class RequestRouter {
public:
    // The loopback transport: 127.0.0.1 or localhost on `port`, commands with the bearer `token`.
    static RequestRouter loopback(uint16_t port, std::string token, BodyRules rules = {});
    // The window transport: ampora://localhost, commands only from the program's own web views.
    static RequestRouter window(BodyRules rules = {});

    // First step: refusals and assets at once; otherwise what to read next.
    HeadDecision route(const RequestHead& head, Readiness readiness) const;
    // Second step: the command call for the body read as `plan` asked, or a refusal.
    std::variant<Response, Request> call(ReadBody plan, std::string body, BodyRead read) const;
    // The answer to a body that turned out longer than the plan's limit.
    static Response too_large(const ReadBody& plan);
    // A command's reply as the page receives it: 304 with no body and the tag when the page holds
    // the answer's text already.
    static Response answer(ReplyText reply);

private:
    enum class Transport { Loopback, Window };
    RequestRouter(Transport transport, std::vector<std::string> hosts, std::vector<std::string> origins,
        std::string token, BodyRules rules);

    bool caller_allowed(const RequestHead& head) const;
    bool token_matches(std::string_view offered) const;
    HeadDecision invoke(const RequestHead& head, std::string_view command, Readiness readiness) const;
    HeadDecision events(const RequestHead& head) const;

    Transport m_transport;
    std::vector<std::string> m_hosts;
    std::vector<std::string> m_origins;
    std::string m_token;
    BodyRules m_rules;
};

}
