// One libcurl request per call; the token rides in the query string and never in any text we write.
#include "companion/entsoe_client.h"

#include "companion/entsoe_document.h"
#include "companion/entsoe_settings.h"

#include <curl/curl.h>

#include <memory>
#include <new>
#include <thread>

namespace ampora::companion {

namespace {

struct Transfer {
    std::string body;
    bool too_large = false;
    const EntsoeClientOptions* options = nullptr;
    std::chrono::steady_clock::time_point last_wait_call = std::chrono::steady_clock::now();
};

size_t collect_body(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.body.size() + size * count > max_document_bytes) {
        transfer.too_large = true;
        return 0;
    }
    // Under the companion's memory limit growing the body can fail; no exception may cross libcurl.
    try {
        transfer.body.append(data, size * count);
    } catch (const std::bad_alloc&) {
        transfer.too_large = true;
        return 0;
    }
    return size * count;
}

int watch_transfer(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.options->stop && transfer.options->stop->load()) {
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    if (transfer.options->waiting && now - transfer.last_wait_call >= std::chrono::seconds(1)) {
        transfer.last_wait_call = now;
        transfer.options->waiting();
    }
    return 0;
}

std::string escaped(CURL* curl, const std::string& text)
{
    std::unique_ptr<char, decltype(&curl_free)> out(curl_easy_escape(curl, text.c_str(), int(text.size())), curl_free);
    return out ? std::string(out.get()) : std::string();
}

std::string status_sentence(long status)
{
    if (status == 401 || status == 403) {
        return "ENTSO-E did not accept the API key (HTTP " + std::to_string(status) + ").";
    }
    if (status == 429) {
        return "ENTSO-E asked for fewer requests (HTTP 429).";
    }
    if (status >= 500) {
        return "ENTSO-E had a server error (HTTP " + std::to_string(status) + ").";
    }
    return "ENTSO-E refused the request (HTTP " + std::to_string(status) + ").";
}

}

EntsoeClient::EntsoeClient(EntsoeClientOptions options)
    : m_options(std::move(options))
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

std::string run_deadline_sentence(std::chrono::seconds run_length)
{
    return "The capture reached its limit of " + duration_words(run_length) + " before this was read.";
}

Result<std::string> EntsoeClient::get(const QueryParameters& query)
{
    // Once the run is over, what is left is answered at once, unasked.
    if (m_options.run_ends && std::chrono::steady_clock::now() >= *m_options.run_ends) {
        return fail(run_deadline_sentence(m_options.run_length));
    }
    const auto next = m_last_request + m_options.spacing;
    if (const auto now = std::chrono::steady_clock::now(); now < next) {
        std::this_thread::sleep_for(next - now);
    }
    m_last_request = std::chrono::steady_clock::now();
    // The request may take its own deadline, or what is left of the run's when that is less.
    auto allowed = std::chrono::duration_cast<std::chrono::milliseconds>(m_options.request_deadline);
    bool run_bound = false;
    if (m_options.run_ends) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_options.run_ends - m_last_request);
        if (left.count() <= 0) {
            return fail(run_deadline_sentence(m_options.run_length));
        }
        if (left < allowed) {
            allowed = left;
            run_bound = true;
        }
    }

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        return fail("Could not prepare a request to ENTSO-E.");
    }
    std::string url = m_options.base + "?securityToken=" + escaped(curl.get(), m_options.token);
    for (const auto& [key, value] : query) {
        url += "&" + key + "=" + escaped(curl.get(), value);
    }
    Transfer transfer { .options = &m_options };
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_ACCEPT_ENCODING, "");
    // One deadline for the whole exchange: a silent service and one sending a byte at a time end alike.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, long(allowed.count()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, watch_transfer);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &transfer);
    const CURLcode code = curl_easy_perform(curl.get());
    // The address holds the token: curl's own error texts are not passed on, only ours.
    if (transfer.too_large) {
        return fail("ENTSO-E sent an answer larger than accepted.");
    }
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        return fail("The request to ENTSO-E was stopped.");
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return fail(run_bound ? run_deadline_sentence(m_options.run_length)
                              : "ENTSO-E did not answer within " + duration_words(m_options.request_deadline) + ".");
    }
    if (code != CURLE_OK) {
        return fail("ENTSO-E could not be reached.");
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // A day without data comes back as an acknowledgement, also under an error status.
    if (status == 200 || transfer.body.find("Acknowledgement_MarketDocument") != std::string::npos) {
        return std::move(transfer.body);
    }
    return fail(status_sentence(status));
}

}
