// The in-memory keyring.
#include "tests/support/memory_keychain.h"

namespace ampora::keychain {

namespace {

std::string mask_bytes(uint16_t mask) { return { static_cast<char>(mask >> 8), static_cast<char>(mask & 0xFF) }; }

}

Keychain::DefaultState MemoryKeychain::default_state()
{
    std::lock_guard lock(m_lock);
    if (m_unreachable)
        return DefaultState::Unreachable;
    return m_locked ? DefaultState::Locked : DefaultState::Unlocked;
}

Keychain::Found MemoryKeychain::find_item(std::string_view service, std::string_view account, Detail detail)
{
    std::lock_guard lock(m_lock);
    if (m_unreachable || m_locked)
        return { .answer = Found::Answer::Failed };
    auto found = m_items.find(Key(service, account));
    if (found == m_items.end())
        return { .answer = Found::Answer::Missing };
    Found result { .answer = Found::Answer::Present };
    if (detail == Detail::Attributes) {
        result.reference = found->second.reference;
        result.modified = found->second.modified;
        result.generic = found->second.generic;
    }
    return result;
}

void MemoryKeychain::store(std::string_view service, std::string_view account, std::string_view data,
    std::optional<std::string> generic, std::string label)
{
    std::string reference;
    {
        std::lock_guard lock(m_lock);
        auto [slot, created] = m_items.try_emplace(Key(service, account));
        Item& item = slot->second;
        if (created) {
            item.reference = "memory-item-" + std::to_string(m_next_reference++);
            item.label = std::move(label);
        }
        item.generic = std::move(generic);
        item.data.assign(data);
        item.modified = m_modified_clock;
        reference = item.reference;
    }
    stamps().changed_keychain(KeychainEvent::ItemUpdated, reference);
}

Status MemoryKeychain::am_write_group(
    std::string_view service, std::string_view account, uint16_t mask, std::string_view data)
{
    if (Status refused = change_status(default_state()); refused != status::success)
        return refused;
    store(service, account, data, mask_bytes(mask), "Ampora provider keys");
    std::lock_guard lock(m_lock);
    ++m_writes;
    return status::success;
}

void MemoryKeychain::put(std::string_view service, std::string_view account, std::string_view data,
    std::optional<std::string> generic, std::string label)
{
    store(service, account, data, std::move(generic), std::move(label));
}

Status MemoryKeychain::am_delete_credential(std::string_view service, std::string_view account)
{
    if (Status refused = change_status(default_state()); refused != status::success)
        return refused;
    std::string reference;
    {
        std::lock_guard lock(m_lock);
        auto found = m_items.find(Key(service, account));
        if (found == m_items.end())
            return status::item_not_found;
        ++m_approvals;
        if (auto refusal = take_refusal())
            return *refusal;
        reference = found->second.reference;
        m_items.erase(found);
    }
    stamps().changed_keychain(KeychainEvent::ItemDeleted, reference);
    return status::success;
}

ReadResult MemoryKeychain::read_item_data(std::string_view service, std::string_view account)
{
    std::function<void()> after;
    ReadResult result = std::unexpected(ReadFailure { .kind = ReadFailure::Kind::NoStatus });
    {
        std::lock_guard lock(m_lock);
        if (m_unreachable)
            return result;
        if (m_locked)
            return std::unexpected(ReadFailure { .status = status::interaction_not_allowed });
        auto found = m_items.find(Key(service, account));
        if (found == m_items.end())
            return std::unexpected(ReadFailure { .status = status::item_not_found });
        ++m_approvals;
        ++m_reads;
        if (auto refusal = take_refusal())
            return std::unexpected(ReadFailure { .status = *refusal });
        result = Secret(found->second.data);
        after = std::exchange(m_after_read, nullptr);
    }
    if (after)
        after();
    return result;
}

std::optional<Status> MemoryKeychain::take_refusal() { return std::exchange(m_refusal, std::nullopt); }

Status MemoryKeychain::am_observe_keychain()
{
    if (m_observer_fails)
        return status::not_available;
    stamps().count_change();
    return status::success;
}

std::optional<MemoryKeychain::Item> MemoryKeychain::item(std::string_view service, std::string_view account) const
{
    std::lock_guard lock(m_lock);
    auto found = m_items.find(Key(service, account));
    if (found == m_items.end())
        return std::nullopt;
    return found->second;
}

void MemoryKeychain::lock()
{
    {
        std::lock_guard lock(m_lock);
        m_locked = true;
    }
    stamps().changed_keychain(KeychainEvent::Locked, std::nullopt);
}

void MemoryKeychain::unlock()
{
    {
        std::lock_guard lock(m_lock);
        m_locked = false;
    }
    stamps().changed_keychain(KeychainEvent::Locked, std::nullopt);
}

void MemoryKeychain::set_unreachable(bool unreachable)
{
    std::lock_guard lock(m_lock);
    m_unreachable = unreachable;
}

size_t MemoryKeychain::approval_requests() const
{
    std::lock_guard lock(m_lock);
    return m_approvals;
}

size_t MemoryKeychain::data_reads() const
{
    std::lock_guard lock(m_lock);
    return m_reads;
}

size_t MemoryKeychain::writes() const
{
    std::lock_guard lock(m_lock);
    return m_writes;
}

void MemoryKeychain::refuse_next_approval(Status status)
{
    std::lock_guard lock(m_lock);
    m_refusal = status;
}

void MemoryKeychain::after_next_read(std::function<void()> action)
{
    std::lock_guard lock(m_lock);
    m_after_read = std::move(action);
}

}
