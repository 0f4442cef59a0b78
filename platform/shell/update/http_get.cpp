// HTTP GET with libcurl.
#include "platform/shell/update/http_get.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace ampora::update {

namespace {

// The state that one transfer shares between http_get and the keep callback. keep fills the body
// chunk by chunk, and over_limit records why it stopped, because curl itself would report only a
// failed write.
struct Download {
    std::string body;
    uint64_t limit = 0;
    bool over_limit = false;
};

// curl calls this for each chunk of the body, with user being the pointer set as
// CURLOPT_WRITEDATA. Returning fewer bytes than were offered makes curl abort the transfer, so the
// 0 below ends an oversized download at once.
size_t keep(char* data, size_t size, size_t count, void* user)
{
    auto* download = static_cast<Download*>(user);
    size_t length = size * count;
    // Tested before appending, so the body never grows past the limit. With a limit of 1048576 and
    // 1048000 bytes held, a chunk of 1000 would make 1049000 and is refused whole; a body of
    // exactly 1048576 bytes passes.
    if (download->body.size() + length > download->limit) {
        download->over_limit = true;
        return 0;
    }
    download->body.append(data, length);
    return length;
}

// Gives nullptr for a code that isn't listed, which status_text must check before building a
// string from it.
const char* reason(long status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 203:
        return "Non Authoritative Information";
    case 204:
        return "No Content";
    case 205:
        return "Reset Content";
    case 206:
        return "Partial Content";
    case 300:
        return "Multiple Choices";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 407:
        return "Proxy Authentication Required";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 417:
        return "Expectation Failed";
    case 418:
        return "I'm a teapot";
    case 421:
        return "Misdirected Request";
    case 422:
        return "Unprocessable Entity";
    case 423:
        return "Locked";
    case 424:
        return "Failed Dependency";
    case 426:
        return "Upgrade Required";
    case 428:
        return "Precondition Required";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 451:
        return "Unavailable For Legal Reasons";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    case 506:
        return "Variant Also Negotiates";
    case 507:
        return "Insufficient Storage";
    case 508:
        return "Loop Detected";
    case 510:
        return "Not Extended";
    case 511:
        return "Network Authentication Required";
    default:
        return nullptr;
    }
}

}

std::string status_text(long status)
{
    const char* phrase = reason(status);
    // 404 becomes "404 Not Found", while an unlisted code such as 299 becomes just "299" with no
    // trailing space.
    return std::to_string(status) + (phrase ? std::string(" ") + phrase : std::string());
}

Result<HttpResponse> http_get(const HttpRequest& request)
{
    static std::once_flag initialised;
    // curl's global set-up must be finished before any handle is made. call_once runs it for the
    // first request and makes requests arriving meanwhile on other threads wait for it.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return fail("The update request could not be prepared.");
    std::string accept = "Accept: " + request.accept;
    // curl keeps a pointer to this list instead of copying it, so the list has to live until the
    // transfer is over.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
        curl_slist_append(nullptr, accept.c_str()), curl_slist_free_all);
    Download download;
    download.limit = request.limits.max_bytes;
    char detail[CURL_ERROR_SIZE] = {};

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str());
    // The first address may be plain http, but the narrower redirect setting below lets a redirect
    // lead to https only.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Keeps curl from using signals for its time-outs, which would affect the whole process when
    // requests run on a thread of their own.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.limits.connect_timeout.count()));
    // Both time-outs are handed over in milliseconds, 30000 and 60000 by default. curl reads a
    // total of 0 as no time limit, so a caller must not pass zero to mean "at once".
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.limits.total_timeout.count()));
    // Lets curl refuse a body whose announced length is already too large. A server that announces
    // no length is stopped by the count in keep.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.limits.max_bytes));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);

    CURLcode code = curl_easy_perform(handle);
    // Has to come before the general check: a stop by keep also arrives as a failed code, and
    // would otherwise be reported as a write error instead of an oversized body.
    if (download.over_limit || code == CURLE_FILESIZE_EXCEEDED)
        return fail("The update server sent more than " + std::to_string(request.limits.max_bytes) + " bytes for "
            + request.url + ".");
    // An HTTP status such as 404 leaves the code at CURLE_OK and is returned as a response. The
    // detail buffer starts zeroed, so an empty first character means curl wrote no text and its
    // generic message is used.
    if (code != CURLE_OK)
        return fail("The request to " + request.url + " failed: " + (detail[0] ? detail : curl_easy_strerror(code)));
    HttpResponse response;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(download.body);
    return response;
}

}
