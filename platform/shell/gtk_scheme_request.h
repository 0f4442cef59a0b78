// The window transport's side of the router: an ampora:// request's head as the router reads it,
// its body read from WebKit's stream with the router's limit, and the response's head as WebKit takes it.
#pragma once

#include "platform/shell/request_router.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ampora::shell {

// "ampora://localhost/panel.html?canvas" with its method and headers, from the web view of
// `window` ("" when the request comes from none of the program's windows).
RequestHead scheme_head(std::string_view uri, const char* method, SoupMessageHeaders* headers, std::string window);

// The headers WebKit is given for `response`, to be unreffed by the caller, and the bare media
// type it takes apart from them: with "; charset=..." a stylesheet is refused.
SoupMessageHeaders* scheme_response_headers(const Response& response);
std::string scheme_media_type(const Response& response);

// Reads `stream` (null: an empty body) to its end, at most `limit` bytes. A read error gives
// Broken: what arrived before it is not a body.
std::pair<BodyRead, std::string> read_scheme_body(
    GInputStream* stream, uint64_t limit, std::optional<uint64_t> declared);

}
