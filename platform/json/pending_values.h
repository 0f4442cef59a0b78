// The values a reader has made whose container has not closed yet, kept on one stack. A container
// takes its values off the stack byte for byte: a Value is a kind and a pointer or a number, so
// moving it that way leaves nothing behind to make null and destroy.
#pragma once

#include "platform/json/json.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace ampora::json::detail {

// Moves `from` over `null_target`, which owns nothing; `from` must then be forgotten, not destroyed.
inline void relocate(Value& from, Value& null_target) noexcept
{
    std::memcpy(static_cast<void*>(&null_target), static_cast<const void*>(&from), sizeof(Value));
}

class PendingValues {
public:
    PendingValues() = default;
    PendingValues(const PendingValues&) = delete;
    PendingValues& operator=(const PendingValues&) = delete;
    ~PendingValues()
    {
        std::destroy_n(m_values, m_size);
        if (m_values != inline_values())
            std::free(m_values);
    }

    size_t size() const { return m_size; }
    Value& operator[](size_t i) { return m_values[i]; }
    Value& back() { return m_values[m_size - 1]; }

    template<typename... Args>
    void emplace_back(Args&&... args)
    {
        if (m_size == m_capacity)
            grow();
        ::new (static_cast<void*>(m_values + m_size)) Value(std::forward<Args>(args)...);
        ++m_size;
    }
    void pop_back() { std::destroy_at(&m_values[--m_size]); }

    // Moves the values from `first` on over as many nulls at `into`, and drops them from the stack.
    void relocate_from(size_t first, Value* into) noexcept
    {
        // An empty container has no storage to copy to, and memcpy takes no null pointer even for no bytes.
        if (m_size == first)
            return;
        std::memcpy(
            static_cast<void*>(into), static_cast<const void*>(m_values + first), (m_size - first) * sizeof(Value));
        m_size = first;
    }
    // Drops the values from `first` on, each already relocated elsewhere.
    void forget_from(size_t first) noexcept { m_size = first; }

private:
    // A small text (a request's message) stays within the stack's own room and allocates nothing for it.
    static constexpr size_t inline_capacity = 32;

    Value* inline_values() { return reinterpret_cast<Value*>(m_inline); }

    void grow()
    {
        size_t capacity = m_capacity * 8;
        auto* values = static_cast<Value*>(std::malloc(capacity * sizeof(Value)));
        if (!values)
            throw std::bad_alloc();
        std::memcpy(static_cast<void*>(values), static_cast<const void*>(m_values), m_size * sizeof(Value));
        if (m_values != inline_values())
            std::free(m_values);
        m_values = values;
        m_capacity = capacity;
    }

    alignas(Value) std::byte m_inline[inline_capacity * sizeof(Value)];
    Value* m_values = inline_values();
    size_t m_size = 0;
    size_t m_capacity = inline_capacity;
};

}
