// The running chat-turn table.
#include "agent/project/chat_turns.h"

namespace quillon_lib::chat {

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

bool Turns::signal_stop(const ampora::Uuid& id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_turns.find(id);
    if (it == m_turns.end())
        return false;
    it->second->stop_requested = true;
    return true;
}

ampora::Result<bool> stop_chat_turn(Turns& turns, std::string_view turn_id)
{
    auto id = ampora::Uuid::parse(turn_id);
    if (!id)
        return ampora::fail("Invalid turn ID", ampora::ErrorKind::InvalidInput);
    return turns.signal_stop(*id);
}

}
