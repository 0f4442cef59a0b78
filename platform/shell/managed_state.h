// Application-wide values registered once and looked up by their type.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace ampora::shell {

class ManagedState {
public:
    template<typename T>
    void manage(std::shared_ptr<T> value)
    {
        std::lock_guard lock(m_mutex);
        m_values[std::type_index(typeid(T))] = std::move(value);
    }

    // The registered value, or null when nothing of that type is registered yet.
    template<typename T>
    std::shared_ptr<T> find() const
    {
        std::lock_guard lock(m_mutex);
        auto it = m_values.find(std::type_index(typeid(T)));
        if (it == m_values.end())
            return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_values;
};

}
