// A run's stored events: in chunks that never grow past their room, so no event moves once stored,
// however long the run, and storing one seldom allocates.
#pragma once

#include "agent/programs/agent_event.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace pellam_agent::run {

class EventStore {
public:
    size_t size() const { return m_size; }

    // Builds the event in its place and gives it back.
    const AgentEvent& emplace(uint64_t seq, uint64_t at_ms, EventKind&& kind)
    {
        if (m_chunks.empty() || m_chunks.back().size() == m_chunks.back().capacity()) {
            // Each chunk twice the room of the last, up to a limit: a short run keeps little spare room.
            size_t room = m_chunks.empty() ? first_room : std::min(m_chunks.back().capacity() * 2, most_room);
            m_chunks.emplace_back().reserve(room);
        }
        auto& stored = m_chunks.back().emplace_back(seq, at_ms, std::move(kind));
        ++m_size;
        return stored;
    }

    // Copies the events from index `start` on to the end of `out`.
    void copy_from(size_t start, std::vector<AgentEvent>& out) const
    {
        out.reserve(out.size() + (m_size - std::min(start, m_size)));
        for (const auto& chunk : m_chunks) {
            if (start >= chunk.size()) {
                start -= chunk.size();
                continue;
            }
            out.insert(out.end(), chunk.begin() + static_cast<ptrdiff_t>(start), chunk.end());
            start = 0;
        }
    }

private:
    static constexpr size_t first_room = 16;
    static constexpr size_t most_room = 1024;
    // Moving the outer list moves each chunk's handle, never its events.
    std::vector<std::vector<AgentEvent>> m_chunks;
    size_t m_size = 0;
};

}
