// Test helpers for code that takes the application handle: an application whose page link
// records what it sends, and a request whose answer can be waited for.
#pragma once

#include "platform/shell/application.h"
#include "platform/shell/invoke.h"
#include "ui/app_config.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace ampora::testing {

class RecordingLink final : public shell::PageLink {
public:
    struct Sent {
        std::optional<std::string> window;
        std::string event;
        json::Value payload;
    };

    void emit(std::optional<std::string_view> window, std::string_view event, const json::Value& payload) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(
            { window ? std::optional<std::string>(std::string(*window)) : std::nullopt, std::string(event), payload });
    }
    void channel_message(const std::string& page, uint64_t channel, const json::Value& message) override
    {
        std::lock_guard lock(m_mutex);
        m_channel.push_back({ page + "#" + std::to_string(channel), "channel", message });
    }
    std::vector<Sent> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<Sent> channel_messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_channel;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Sent> m_events;
    std::vector<Sent> m_channel;
};

// An application with the built-in configuration, a recording link, and UI work run at once on
// the posting thread. Folders point wherever the test sets them.
inline shell::Application make_test_application(std::shared_ptr<RecordingLink> link = std::make_shared<RecordingLink>())
{
    return shell::Application(*config::build_app_config(), link, [](std::function<void()> work) { work(); });
}

// A reply slot that remembers its one answer, the thread it came on, and lets a test wait for it.
class AwaitedReply {
public:
    shell::ReplySlot slot()
    {
        return shell::ReplySlot([this](shell::Reply reply) {
            std::lock_guard lock(m_mutex);
            m_reply = std::move(reply);
            m_thread = std::this_thread::get_id();
            ++m_count;
            m_changed.notify_all();
        });
    }

    // Waits up to ten seconds for the answer.
    const shell::Reply& wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_reply.has_value(); });
        if (!m_reply)
            m_reply = fail("no answer within ten seconds");
        return *m_reply;
    }

    bool answered() const
    {
        std::lock_guard lock(m_mutex);
        return m_reply.has_value();
    }
    std::thread::id thread() const
    {
        std::lock_guard lock(m_mutex);
        return m_thread;
    }
    int count() const
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<shell::Reply> m_reply;
    std::thread::id m_thread;
    int m_count = 0;
};

inline shell::Request make_request(std::string command, const char* arguments, shell::ReplySlot reply)
{
    shell::Request request;
    request.command = std::move(command);
    request.window = "main";
    request.payload.body = *json::read(arguments);
    request.reply = std::move(reply);
    return request;
}

}
