// The headless transport: the page served on 127.0.0.1, commands as token-guarded HTTP POSTs,
// events and channel messages over one WebSocket per page.
#pragma once

#include "platform/error.h"
#include "platform/shell/invoke.h"
#include "platform/shell/page_link.h"
#include "platform/shell/request_router.h"

#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ampora::shell {

struct HeadlessOptions {
    uint16_t port = 0;
    // The bearer token every command and event socket must present.
    std::string token;
    // Each command's body limit and byte arrays; without rules every command gets the default.
    BodyRules bodies;
};

// Called on the UI thread for each command request; it must answer through the request's reply slot.
using InvokeHandler = std::function<void(Request)>;

class HeadlessServer final : public PageLink {
public:
    // Starts listening on 127.0.0.1:<port> (port 0 picks a free one). A busy port is an error.
    [[nodiscard]] static Result<std::shared_ptr<HeadlessServer>> start(
        boost::asio::io_context& ui, HeadlessOptions options);
    ~HeadlessServer() override;

    void set_invoke_handler(InvokeHandler handler);
    uint16_t port() const;

    // "Ampora is running at http://127.0.0.1:<port>/#token=<token>"
    std::string address_line() const;

    void emit(std::optional<std::string_view> window, std::string_view event, const json::Value& payload) override;
    void channel_message(const std::string& page, uint64_t channel, const json::Value& message) override;

    // A fresh random token: 32 bytes, URL-safe Base64 without padding.
    static std::string make_token();

    struct Impl;

private:
    explicit HeadlessServer(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> m_impl;
};

}
