// A process's service addresses: the build's values with the environment's overrides, read once on
// first use and kept; an override that cannot be used is remembered for the start-up check, and
// tests put other addresses in place.
#pragma once

#include "platform/error.h"

#include <concepts>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace quillon_lib::energy_snapshot {

// Takes `variable`'s address from the environment when it names one that can be used (https, or http
// to a loopback host, no trailing slash); otherwise keeps `address` and, first time, says why in `refused`.
void take_address_from_environment(const char* variable, std::string& address, std::optional<std::string>& refused);

// One address of a book: the environment variable that may override it, and the field it fills.
template<typename Addresses>
struct AddressSetting {
    const char* variable;
    std::string Addresses::*field;
};

template<typename Addresses>
class AddressBook {
public:
    AddressBook(Addresses defaults, std::initializer_list<AddressSetting<Addresses>> settings)
        : m_addresses(std::move(defaults))
    {
        for (const auto& setting : settings)
            take_address_from_environment(setting.variable, m_addresses.*setting.field, m_refused);
    }

    // For a book whose fields follow a table read at run time: `read_environment(addresses, refused)` takes
    // the environment's overrides as take_address_from_environment does.
    template<std::invocable<Addresses&, std::optional<std::string>&> Read>
    AddressBook(Addresses defaults, Read read_environment)
        : m_addresses(std::move(defaults))
    {
        read_environment(m_addresses, m_refused);
    }

    Addresses current() const
    {
        std::lock_guard lock(m_mutex);
        return m_addresses;
    }

    // Fails with the first override that could not be used (the build's value stands for it).
    [[nodiscard]] ampora::Result<void> check() const
    {
        std::lock_guard lock(m_mutex);
        if (m_refused)
            return ampora::fail(*m_refused);
        return {};
    }

    // Puts other addresses in place and answers the ones they replace.
    Addresses replace(Addresses addresses)
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_addresses, std::move(addresses));
    }

private:
    mutable std::mutex m_mutex;
    Addresses m_addresses;
    std::optional<std::string> m_refused;
};

}
