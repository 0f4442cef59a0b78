// The refusal texts, the body limits and the asset answers of both transports.
#include "platform/shell/request_router.h"

#include "platform/shell/asset_table.h"
#include "platform/shell/page_messages.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>

namespace ampora::shell {

namespace {

constexpr std::string_view foreign_site = "Requests from other sites are refused.";
constexpr std::string_view foreign_host = "This address is not served.";
constexpr std::string_view not_post = "Commands are sent with POST.";
constexpr std::string_view no_token = "The request carries no valid token.";
constexpr std::string_view not_our_window = "Only the program's own windows may send commands.";
constexpr std::string_view not_get = "Only GET is served here.";
constexpr std::string_view not_found = "Not found.";
constexpr std::string_view starting = "Ampora is still starting.";
constexpr std::string_view broken_body = "The request body was not received whole.";
constexpr std::string_view invoke_prefix = "/invoke/";

// Every refusal is built here as plain text. The no-store header matters for passing states such
// as 503 while starting, which must not be replayed from a cache once the program is ready.
Response text(int status, std::string_view body)
{
    return Response { status,
        { { "Content-Type", "text/plain; charset=utf-8" }, { "Cache-Control", "no-store" },
            { "X-Content-Type-Options", "nosniff" } },
        std::make_shared<const std::string>(body) };
}

// With neither mark present find_first_of gives npos, and substr then keeps the whole target.
// "/panel.html?canvas" becomes "/panel.html".
std::string_view path_of(std::string_view target) { return target.substr(0, target.find_first_of("?#")); }

// "a=1&b=2" -> value of `name`, without percent-decoding (tokens, labels and ids never need it).
std::string query_value(std::string_view target, std::string_view name)
{
    auto question = target.find('?');
    if (question == std::string_view::npos)
        return {};
    std::string_view query = target.substr(question + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        auto equals = pair.find('=');
        // The first matching pair wins, and a pair without "=" is skipped. For "token=a&token=b"
        // the result is "a"; a missing name and an empty value both give an empty string.
        if (equals != std::string_view::npos && pair.substr(0, equals) == name)
            return std::string(pair.substr(equals + 1));
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

// Returns a view into the map's own value, so the headers must outlive the result. The name must
// be given in lower case, and an absent header looks the same as an empty one.
std::string_view header(const Headers& headers, std::string_view name)
{
    auto found = headers.find(std::string(name));
    return found == headers.end() ? std::string_view() : std::string_view(found->second);
}

bool same_letters(std::string_view a, std::string_view b)
{
    // The parameters are unsigned char because std::tolower is undefined for negative values,
    // which a plain char may hold.
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

Response asset(const RequestHead& head, std::string_view path)
{
    if (path == "/")
        path = "/index.html";
    // Looked up after "/" has been mapped to "/index.html", so the media type and cache rule below
    // also see the real file name.
    auto bytes = find_asset(path);
    if (!bytes)
        return text(404, not_found);
    // Names under /assets/ carry their content's hash, so they never change.
    Response response { 200,
        { { "Content-Type", std::string(media_type_for(path)) },
            { "Cache-Control", path.starts_with("/assets/") ? "public, max-age=31536000, immutable" : "no-cache" },
            { "X-Content-Type-Options", "nosniff" } },
        {} };
    // HEAD gets the same status and headers as GET but leaves the body null.
    if (head.method != "HEAD")
        response.body = std::make_shared<const std::string>(std::move(*bytes));
    return response;
}

}

// Adding the same name again, in whatever case, replaces the earlier value.
void RequestHead::add_header(std::string_view name, std::string_view value)
{
    std::string key(name);
    std::ranges::transform(key, key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    headers[std::move(key)] = std::string(value);
}

// The headers are a list in sending order, so this is a linear search that returns the first
// match. The view points into this response and must not outlive it.
std::string_view Response::header(std::string_view name) const
{
    for (auto& [key, value] : headers)
        if (same_letters(key, name))
            return value;
    return {};
}

RequestRouter::RequestRouter(Transport transport, std::vector<std::string> hosts, std::vector<std::string> origins,
    std::string token, BodyRules rules)
    : m_transport(transport)
    , m_hosts(std::move(hosts))
    , m_origins(std::move(origins))
    , m_token(std::move(token))
    , m_rules(std::move(rules))
{
    // Calling an empty std::function throws, so missing rules are replaced by one that gives each
    // command the default limit and no byte arrays. invoke can then call m_rules without a check.
    if (!m_rules)
        m_rules = [](std::string_view) { return BodyRule {}; };
}

RequestRouter RequestRouter::loopback(uint16_t port, std::string token, BodyRules rules)
{
    std::string suffix = ":" + std::to_string(port);
    // Any other Host may be a name rebound to 127.0.0.1 by a foreign site.
    return RequestRouter(Transport::Loopback, { "127.0.0.1" + suffix, "localhost" + suffix },
        { "http://127.0.0.1" + suffix, "http://localhost" + suffix }, std::move(token), std::move(rules));
}

// The token stays empty because nothing on this transport compares it: caller_allowed goes by the
// window label, and route opens event sockets on loopback only.
RequestRouter RequestRouter::window(BodyRules rules)
{
    return RequestRouter(Transport::Window, { "localhost" }, { std::string(page_origin) }, {}, std::move(rules));
}

HeadDecision RequestRouter::route(const RequestHead& head, Readiness readiness) const
{
    // Refused before any work. A sandboxed frame sends Origin "null"; CORS would hide the reply
    // but not stop the command, so a foreign or null Origin never gets further.
    if (std::ranges::find(m_hosts, head.host) == m_hosts.end())
        return text(403, foreign_host);
    // A missing Origin passes, since browsers leave it out of many same-origin requests. Commands
    // and event sockets still have to prove their caller further on.
    if (auto origin = head.headers.find("origin");
        origin != head.headers.end() && std::ranges::find(m_origins, origin->second) == m_origins.end())
        return text(403, foreign_site);
    std::string_view path = path_of(head.target);
    // Tested before the GET check below, which would otherwise refuse each POSTed command.
    if (path.starts_with(invoke_prefix))
        return invoke(head, path.substr(invoke_prefix.size()), readiness);
    // Without the upgrade header, or on the window transport, "/events" falls through and is
    // treated as an asset name.
    if (m_transport == Transport::Loopback && path == "/events"
        && same_letters(header(head.headers, "upgrade"), "websocket"))
        return events(head);
    if (head.method != "GET" && head.method != "HEAD")
        return text(405, not_get);
    return asset(head, path);
}

// The window transport relies on the label set in the head, while loopback needs "Bearer "
// followed by the token, matched with that exact case and single space.
bool RequestRouter::caller_allowed(const RequestHead& head) const
{
    if (m_transport == Transport::Window)
        return !head.window.empty();
    constexpr std::string_view bearer = "Bearer ";
    std::string_view offered = header(head.headers, "authorization");
    if (!offered.starts_with(bearer))
        return false;
    offered.remove_prefix(bearer.size());
    return token_matches(offered);
}

bool RequestRouter::token_matches(std::string_view offered) const
{
    // sodium_memcmp takes the same time wherever the first difference lies. It reads
    // m_token.size() bytes from both sides, so the sizes must be compared first.
    return offered.size() == m_token.size() && sodium_memcmp(offered.data(), m_token.data(), m_token.size()) == 0;
}

// The order of the checks decides what a caller learns: one that is not allowed gets 401 or 403
// even during start-up, and only an allowed one sees the 503.
HeadDecision RequestRouter::invoke(const RequestHead& head, std::string_view command, Readiness readiness) const
{
    if (head.method != "POST")
        return text(405, not_post);
    if (!caller_allowed(head))
        return m_transport == Transport::Loopback ? text(401, no_token) : text(403, not_our_window);
    if (readiness == Readiness::Starting)
        return text(503, starting);
    BodyRule rule = m_rules(command);
    ReadBody plan { std::string(command), rule.limit, std::move(rule.byte_arrays), {}, {}, {} };
    // A declared length over the limit is refused before a byte of the body is read.
    std::string_view length = header(head.headers, "content-length");
    // Only a number that parses and exceeds the limit is refused here: with a limit of 1024,
    // "1025" is and "1024" is not. A missing or unreadable length passes on to call, which checks
    // the real size.
    uint64_t declared = 0;
    if (!length.empty() && std::from_chars(length.data(), length.data() + length.size(), declared).ec == std::errc()
        && declared > plan.limit)
        return too_large(plan);
    // These headers end up in the request's payload, so the credentials are dropped before the
    // plan leaves the router. Exact comparison is enough because names are stored in lower case.
    for (auto& [name, value] : head.headers)
        if (name != "authorization" && name != "cookie")
            plan.headers.emplace(name, value);
    if (m_transport == Transport::Window) {
        // The window is the web view the request came from, whatever the page claims.
        plan.window = head.window;
        plan.page = head.window;
    } else {
        // On loopback the page names its own window. An absent or empty label counts as "main",
        // whereas an absent page id stays empty.
        plan.window = header(head.headers, "x-ampora-window");
        if (plan.window.empty())
            plan.window = "main";
        plan.page = header(head.headers, "x-ampora-page");
    }
    return plan;
}

HeadDecision RequestRouter::events(const RequestHead& head) const
{
    // A browser cannot set headers on a WebSocket, so the page's token rides in the query.
    if (!token_matches(query_value(head.target, "token")))
        return text(401, no_token);
    OpenEvents events { query_value(head.target, "window"), query_value(head.target, "page") };
    // The same fallback as in invoke, so a page that gives no label is "main" for both its
    // commands and its events.
    if (events.window.empty())
        events.window = "main";
    return events;
}

std::variant<Response, Request> RequestRouter::call(ReadBody plan, std::string body, BodyRead read) const
{
    // A truncated workbook or picture must never reach a command.
    if (read == BodyRead::Broken || read == BodyRead::TimedOut)
        return text(400, broken_body);
    // The size is tested again because a request may declare no length at all. A body of exactly
    // the limit is accepted.
    if (read == BodyRead::TooLarge || body.size() > plan.limit)
        return too_large(plan);
    // Takes the headers and the body out of their owners, so neither may be used after this line;
    // the plan's other strings are still intact and move into the request below.
    auto payload = read_invoke_body(std::move(plan.headers), std::move(body), { .byte_arrays = plan.byte_arrays });
    if (!payload)
        return text(400, payload.error().message);
    Request request;
    request.command = std::move(plan.command);
    request.window = std::move(plan.window);
    request.page = std::move(plan.page);
    request.payload = std::move(*payload);
    return request;
}

Response RequestRouter::too_large(const ReadBody& plan)
{
    // The integer division drops any remainder. The default limit of 536870912 bytes reads as "512
    // MiB".
    return text(413, "The request body is larger than " + std::to_string(plan.limit / (1024 * 1024)) + " MiB.");
}

// A failed command becomes a 400 whose plain-text body is the error sentence, the same form as a
// refusal.
Response RequestRouter::answer(ReplyText reply)
{
    if (!reply)
        return text(400, reply.error().message);
    const bool unchanged = reply->freshness == Freshness::Unchanged;
    // For an unchanged answer reply_text has left the text unset, and a 304 carries no body
    // anyway, so the page goes on using the copy it holds.
    Response response { unchanged ? 304 : 200,
        { { "Content-Type", "application/json" }, { "Cache-Control", "no-store" },
            { "X-Content-Type-Options", "nosniff" } },
        unchanged ? nullptr : std::move(reply->text) };
    // Sent with the 304 as well as the 200. An answer without a tag gets no ETag header, so the
    // page has nothing to send back as If-None-Match.
    if (!reply->tag.empty())
        response.headers.emplace_back("ETag", quoted_tag(reply->tag));
    return response;
}

}
