// The window transport's side of the router: an ampora:// request's head as the router reads it,
// and its body read from WebKit's stream with the router's limit.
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

// Reads `stream` (null: an empty body) to its end, at most `limit` bytes. A read error gives
// Broken: what arrived before it is not a body.
std::pair<BodyRead, std::string> read_scheme_body(
    GInputStream* stream, uint64_t limit, std::optional<uint64_t> declared);

}
