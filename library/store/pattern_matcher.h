// A multi-pattern substring search over byte streams (Aho-Corasick), for finding which of many
// file names and item ids a text cites.
#pragma once

#include "platform/error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::library::store {

class PatternMatcher {
public:
    // Case-sensitive, byte for byte. An empty pattern is refused: it would match everywhere.
    [[nodiscard]] static ampora::Result<PatternMatcher> build(const std::vector<std::string>& patterns);

    // One pass over a text that may arrive in pieces. Matches are reported left to right without
    // overlap: the first pattern found ending at a position wins (the longest pattern ending there,
    // the lowest number among equal ones), and the search starts afresh after it.
    class Scan {
    public:
        explicit Scan(const PatternMatcher& matcher)
            : m_matcher(&matcher)
        {
        }

        template<typename OnMatch>
        void feed(std::string_view bytes, OnMatch&& on_match)
        {
            for (char c : bytes) {
                m_state = m_matcher->next(m_state, static_cast<uint8_t>(c));
                int32_t pattern = m_matcher->m_states[m_state].output;
                if (pattern >= 0) {
                    on_match(static_cast<size_t>(pattern));
                    m_state = 0;
                }
            }
        }

    private:
        const PatternMatcher* m_matcher;
        uint32_t m_state = 0;
    };

    // Every match of one whole text.
    template<typename OnMatch>
    void search(std::string_view text, OnMatch&& on_match) const
    {
        Scan scan(*this);
        scan.feed(text, on_match);
    }

private:
    struct State {
        // Sorted by byte; the root uses m_root instead.
        std::vector<std::pair<uint8_t, uint32_t>> edges;
        uint32_t fail = 0;
        // The pattern reported on reaching this state, or -1.
        int32_t output = -1;
    };

    PatternMatcher() = default;
    uint32_t child(uint32_t state, uint8_t byte) const;
    uint32_t next(uint32_t state, uint8_t byte) const;

    std::vector<State> m_states;
    // The root's transitions for every byte, so a search never falls back past it.
    std::vector<uint32_t> m_root;
};

}
