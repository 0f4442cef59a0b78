// Mapping WebKit's scheme requests onto the router's head and body, and responses onto WebKit's.
#include "platform/shell/gtk_scheme_request.h"

namespace ampora::shell {

// Translates between WebKit's scheme requests and the router's own types. On the way in, the URI,
// method and headers become a RequestHead, and the body stream is drained into a string with a
// status that tells a whole body from an oversized or broken one. On the way out, a Response
// yields its header list and its bare media type. The functions share no state.
RequestHead scheme_head(std::string_view uri, const char* method, SoupMessageHeaders* headers, std::string window)
{
    RequestHead head;
    head.method = method ? method : "GET";
    head.window = std::move(window);
    // "<scheme>://<host><target>"; the target keeps its query and drops the fragment.
    auto authority = uri.find("://");
    if (authority != std::string_view::npos) {
        std::string_view rest = uri.substr(authority + 3);
        auto end = rest.find_first_of("/?#");
        head.host = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        rest = rest.substr(0, rest.find('#'));
        // Appended rather than "/" + std::string(rest): g++ 12 at -O3 takes that for an overlapping copy.
        head.target = rest.starts_with('/') ? std::string() : std::string("/");
        head.target += rest;
    }
    if (!headers)
        return head;
    SoupMessageHeadersIter iterator;
    soup_message_headers_iter_init(&iterator, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iterator, &name, &value))
        head.add_header(name, value);
    return head;
}

SoupMessageHeaders* scheme_response_headers(const Response& response)
{
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (auto& [name, value] : response.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    return headers;
}

std::string scheme_media_type(const Response& response)
{
    std::string_view media = response.header("Content-Type");
    return std::string(media.substr(0, media.find(';')));
}

std::pair<BodyRead, std::string> read_scheme_body(
    GInputStream* stream, uint64_t limit, std::optional<uint64_t> declared)
{
    std::string body;
    if (!stream)
        return { BodyRead::Whole, body };
    // The declared length is a hint for reserving memory; the bytes counted below decide whether
    // the body fits.
    if (declared && *declared <= limit)
        body.reserve(*declared);
    char chunk[65536];
    while (true) {
        GError* error = nullptr;
        gssize read = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, &error);
        if (read < 0) {
            g_clear_error(&error);
            return { BodyRead::Broken, {} };
        }
        if (read == 0)
            return { BodyRead::Whole, std::move(body) };
        // Checked before appending, so the body never grows past the limit: with a limit of 100000
        // and 65536 bytes held, a chunk of 40000 is refused.
        if (body.size() + size_t(read) > limit)
            return { BodyRead::TooLarge, {} };
        body.append(chunk, size_t(read));
    }
}

}
