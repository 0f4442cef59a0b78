// A JSON value that copies share until one of them changes it: a project index holds the same few
// property objects for thousands of items, and each would otherwise be a tree of its own.
#pragma once

#include "platform/json/json.h"

#include <atomic>
#include <cstddef>
#include <memory>

namespace ampora::json {

class SharedValue {
public:
    SharedValue()
        : m_value(shared_null())
    {
    }
    SharedValue(std::nullptr_t)
        : SharedValue()
    {
    }
    SharedValue(Value value)
        : m_value(std::make_shared<Value>(std::move(value)))
    {
    }

    const Value& operator*() const { return *m_value; }
    const Value* operator->() const { return m_value.get(); }
    operator const Value&() const { return *m_value; }

    // Whether another holder shares this very value.
    bool shared() const { return m_value.use_count() > 1; }

    // The value to change in place, copied first when another holder shares it.
    Value& change()
    {
        if (m_value.use_count() > 1)
            m_value = std::make_shared<Value>(*m_value);
        else
            // Orders this holder's writes after the reads of any holder that let go of it meanwhile.
            std::atomic_thread_fence(std::memory_order_acquire);
        return *m_value;
    }

private:
    static const std::shared_ptr<Value>& shared_null()
    {
        static const std::shared_ptr<Value> null = std::make_shared<Value>(nullptr);
        return null;
    }

    std::shared_ptr<Value> m_value;
};

}
