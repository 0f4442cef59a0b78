// What a transport offers the back end for reaching pages: events and streaming channels.
#pragma once

#include "platform/json/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ampora::shell {

class PageLink {
public:
    virtual ~PageLink() = default;

    // Sends an event to every page, or only to the pages of one window when `window` is given.
    // Safe to call from any thread.
    virtual void emit(std::optional<std::string_view> window, std::string_view event, const json::Value& payload) = 0;

    // Sends one channel message ({index, message} or {index, end}) to the page that made the channel.
    virtual void channel_message(const std::string& page, uint64_t channel, const json::Value& message) = 0;
};

}
