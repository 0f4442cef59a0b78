// Building the pattern automaton: a trie of the patterns, its failure links, and the pattern each
// state reports.
#include "library/store/pattern_matcher.h"

#include <algorithm>
#include <deque>
#include <limits>

namespace quillon_lib::library::store {

static constexpr uint32_t none = std::numeric_limits<uint32_t>::max();

uint32_t PatternMatcher::child(uint32_t state, uint8_t byte) const
{
    if (state == 0)
        return m_root[byte];
    const auto& edges = m_states[state].edges;
    auto found = std::lower_bound(edges.begin(), edges.end(), byte,
        [](const std::pair<uint8_t, uint32_t>& edge, uint8_t wanted) { return edge.first < wanted; });
    return found != edges.end() && found->first == byte ? found->second : none;
}

uint32_t PatternMatcher::next(uint32_t state, uint8_t byte) const
{
    while (true) {
        uint32_t target = child(state, byte);
        if (target != none)
            return target;
        state = m_states[state].fail;
    }
}

ampora::Result<PatternMatcher> PatternMatcher::build(const std::vector<std::string>& patterns)
{
    size_t total = 1;
    for (const auto& pattern : patterns) {
        if (pattern.empty())
            return ampora::fail("Cannot search for an empty text.");
        total += pattern.size();
    }
    if (total >= none || patterns.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return ampora::fail("Too many texts to search for at once.");

    PatternMatcher matcher;
    matcher.m_states.reserve(total);
    matcher.m_states.emplace_back();
    matcher.m_root.assign(256, none);
    for (size_t number = 0; number < patterns.size(); ++number) {
        uint32_t state = 0;
        for (char c : patterns[number]) {
            uint8_t byte = static_cast<uint8_t>(c);
            uint32_t target = matcher.child(state, byte);
            if (target == none) {
                target = static_cast<uint32_t>(matcher.m_states.size());
                matcher.m_states.emplace_back();
                if (state == 0) {
                    matcher.m_root[byte] = target;
                } else {
                    auto& edges = matcher.m_states[state].edges;
                    auto at = std::lower_bound(edges.begin(), edges.end(), byte,
                        [](const std::pair<uint8_t, uint32_t>& edge, uint8_t wanted) { return edge.first < wanted; });
                    edges.insert(at, { byte, target });
                }
            }
            state = target;
        }
        // A repeated pattern keeps the lowest number.
        if (matcher.m_states[state].output < 0)
            matcher.m_states[state].output = static_cast<int32_t>(number);
    }

    // Failure links breadth first; a state that ends no pattern itself reports what its failure
    // state reports, so a shorter pattern ending inside a longer partial match is still found.
    std::deque<uint32_t> queue;
    for (uint32_t& target : matcher.m_root) {
        if (target == none) {
            target = 0;
        } else {
            matcher.m_states[target].fail = 0;
            queue.push_back(target);
        }
    }
    while (!queue.empty()) {
        uint32_t state = queue.front();
        queue.pop_front();
        for (auto [byte, target] : matcher.m_states[state].edges) {
            uint32_t fail = matcher.next(matcher.m_states[state].fail, byte);
            matcher.m_states[target].fail = fail;
            if (matcher.m_states[target].output < 0)
                matcher.m_states[target].output = matcher.m_states[fail].output;
            queue.push_back(target);
        }
    }
    return matcher;
}

}
