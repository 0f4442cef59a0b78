// A streaming channel that a page passed as a command argument: numbered messages, then an end marker.
#pragma once

#include "platform/shell/page_link.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace ampora::shell {

class Channel {
public:
    Channel(std::shared_ptr<PageLink> link, std::string page, uint64_t id)
        : m_state(std::make_shared<State>(std::move(link), std::move(page), id))
    {
    }

    // Messages carry consecutive indexes from 0; the page reorders them if they overtake each other.
    void send(const json::Value& message) const
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->ended)
            return;
        json::Value envelope = json::Value::object();
        envelope["index"] = m_state->next_index++;
        envelope["message"] = message;
        m_state->link->channel_message(m_state->page, m_state->id, envelope);
    }

    // Ends the channel; the page unregisters it once every earlier message has arrived.
    void end() const
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->ended)
            return;
        m_state->ended = true;
        json::Value envelope = json::Value::object();
        envelope["index"] = m_state->next_index++;
        envelope["end"] = true;
        m_state->link->channel_message(m_state->page, m_state->id, envelope);
    }

    uint64_t id() const { return m_state->id; }

private:
    struct State {
        State(std::shared_ptr<PageLink> l, std::string p, uint64_t i)
            : link(std::move(l))
            , page(std::move(p))
            , id(i)
        {
        }
        std::shared_ptr<PageLink> link;
        std::string page;
        uint64_t id;
        std::mutex mutex;
        uint64_t next_index = 0;
        bool ended = false;
    };
    std::shared_ptr<State> m_state;
};

}
