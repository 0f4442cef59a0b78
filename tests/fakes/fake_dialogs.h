// Dialogs and menu items that tests answer and inspect instead of a person.
#pragma once

#include "platform/shell/dialogs.h"
#include "platform/shell/menu.h"

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace ampora::fakes {

// Stands in for the shell's dialogs and menus: a dialog call records what it was asked to show and
// takes the next queued answer, while a menu item records its states. FakeMenus creates the items
// and keeps the latest one for the test to inspect. The dialogs and the items each guard their
// records with a mutex, so a test can read them while another thread uses them.
class FakeDialogs final : public shell::Dialogs {
public:
    // Answers for the next alerts, in order; with none left an alert counts as closed.
    void answer_alerts(std::deque<std::optional<std::string>> answers)
    {
        // Replaces the whole queue, so answers not yet used are dropped.
        std::lock_guard lock(m_mutex);
        m_alert_answers = std::move(answers);
    }
    void answer_saves(std::deque<Result<std::optional<std::filesystem::path>>> answers)
    {
        std::lock_guard lock(m_mutex);
        m_save_answers = std::move(answers);
    }
    // Called with every alert as it is shown.
    void on_alert(std::function<void(const shell::MessageDialog&)> hook) { m_hook = std::move(hook); }

    std::vector<shell::MessageDialog> alerts() const
    {
        std::lock_guard lock(m_mutex);
        return m_alerts;
    }
    std::vector<shell::SaveDialog> saves() const
    {
        std::lock_guard lock(m_mutex);
        return m_saves;
    }

    boost::asio::awaitable<std::optional<std::string>> message(shell::MessageDialog dialog) override
    {
        // Called before the lock is taken, so the hook may call answer_alerts() or alerts()
        // without deadlock. An answer it queues can serve this very alert, which is not yet in
        // alerts().
        if (m_hook)
            m_hook(dialog);
        std::lock_guard lock(m_mutex);
        m_alerts.push_back(std::move(dialog));
        std::optional<std::string> answer;
        if (!m_alert_answers.empty()) {
            answer = std::move(m_alert_answers.front());
            m_alert_answers.pop_front();
        }
        co_return answer;
    }

    boost::asio::awaitable<Result<std::optional<std::filesystem::path>>> save(shell::SaveDialog dialog) override
    {
        std::lock_guard lock(m_mutex);
        m_saves.push_back(std::move(dialog));
        // With no answer queued, the dialog ends without a path.
        Result<std::optional<std::filesystem::path>> answer = std::nullopt;
        if (!m_save_answers.empty()) {
            answer = std::move(m_save_answers.front());
            m_save_answers.pop_front();
        }
        co_return answer;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<std::optional<std::string>> m_alert_answers;
    std::deque<Result<std::optional<std::filesystem::path>>> m_save_answers;
    std::vector<shell::MessageDialog> m_alerts;
    std::vector<shell::SaveDialog> m_saves;
    // Set and called without the lock, so it has to be in place before an alert can be shown.
    std::function<void(const shell::MessageDialog&)> m_hook;
};

// Records every state a menu item is put in, as (text, enabled) pairs.
class FakeMenuItem final : public shell::MenuItem {
public:
    Result<void> set_text(std::string_view text) override
    {
        std::lock_guard lock(m_mutex);
        m_text = text;
        return {};
    }
    Result<void> set_enabled(bool enabled) override
    {
        std::lock_guard lock(m_mutex);
        // Only this call adds an entry, paired with the text of that moment; set_text() alone adds
        // none, and repeating the same state adds another.
        m_states.emplace_back(m_text, enabled);
        return {};
    }
    std::vector<std::pair<std::string, bool>> states() const
    {
        std::lock_guard lock(m_mutex);
        return m_states;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
    std::vector<std::pair<std::string, bool>> m_states;
};

class FakeMenus final : public shell::Menus {
public:
    Result<std::shared_ptr<shell::MenuItem>> create_item(
        std::string_view id, std::string_view text, bool enabled) override
    {
        // Both members describe the latest item only; a second create_item() overwrites them.
        last_id = std::string(id);
        item = std::make_shared<FakeMenuItem>();
        // A fresh fake item accepts any text and state.
        ampora::discard(item->set_text(text));
        // The text has to be set first, or the first recorded state would carry an empty text.
        ampora::discard(item->set_enabled(enabled));
        return item;
    }
    std::string last_id;
    std::shared_ptr<FakeMenuItem> item;
};

}
