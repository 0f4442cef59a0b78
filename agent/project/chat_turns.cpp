// The running chat-turn table.
#include "agent/project/chat_turns.h"

#include "platform/text/text_fold.h"

namespace quillon_lib::chat {

// An existing entry stays as it is, so a second turn with the same id cannot replace the stop
// signal the first one waits on.
bool Turns::insert(const ampora::Uuid& id, std::shared_ptr<Turn> turn)
{
    std::lock_guard lock(m_mutex);
    return m_turns.emplace(id, std::move(turn)).second;
}

void Turns::remove(const ampora::Uuid& id)
{
    std::lock_guard lock(m_mutex);
    m_turns.erase(id);
}

// The lock is held until the signal is set, so remove cannot erase the entry between the lookup
// and the set.
bool Turns::signal_stop(const ampora::Uuid& id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_turns.find(id);
    if (it == m_turns.end())
        return false;
    it->second->stop.set(true);
    return true;
}

ampora::Result<ampora::Uuid> parse_turn_id(std::string_view text)
{
    // Braced is 36 + 2 = 38 characters, the URN form 9 + 36 = 45 with its prefix in any letter
    // case. Everything else goes to the parser unchanged.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    else if (text.size() == 45 && ampora::text::lower_case(text.substr(0, 9)) == "urn:uuid:")
        text.remove_prefix(9);
    auto id = ampora::Uuid::parse(text);
    if (!id)
        return ampora::fail("Invalid turn ID", ampora::ErrorKind::InvalidInput);
    return *id;
}

ampora::Result<bool> stop_chat_turn(Turns& turns, std::string_view turn_id)
{
    auto id = parse_turn_id(turn_id);
    if (!id)
        return std::unexpected(id.error());
    // False is still a success: the id was well formed but no such turn is running.
    return turns.signal_stop(*id);
}

}
