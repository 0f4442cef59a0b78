// A keyring held in memory with the same routines as the Secret Service backend, for tests: lock
// state, a count of approval requests, refusals on demand and the change notifications a real
// keyring sends.
#pragma once

#include "platform/keychain/keychain.h"

#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace ampora::keychain {

class MemoryKeychain final : public Keychain {
public:
    struct Item {
        std::string reference;
        std::string label;
        std::optional<std::string> generic; // the raw mask attribute
        std::string data;
        double modified = 0;
    };

    Status am_write_group(
        std::string_view service, std::string_view account, uint16_t mask, std::string_view data) override;
    Status am_delete_credential(std::string_view service, std::string_view account) override;
    ReadResult read_item_data(std::string_view service, std::string_view account) override;
    Status am_observe_keychain() override;

    // What someone outside the program does: creates or replaces an item (a notification follows).
    void put(std::string_view service, std::string_view account, std::string_view data,
        std::optional<std::string> generic = std::nullopt, std::string label = {});
    // A copy of an item, or none.
    std::optional<Item> item(std::string_view service, std::string_view account) const;

    void lock();
    void unlock();
    // No keyring service at all.
    void set_unreachable(bool unreachable);
    // The observer cannot be registered.
    void fail_observer(bool fail) { m_observer_fails = fail; }
    // The item modification clock, in seconds since 2001; it only moves when a test moves it.
    void set_modified_clock(double seconds) { m_modified_clock = seconds; }

    // Every data read and deletion counts as one approval request to the person.
    size_t approval_requests() const;
    size_t data_reads() const;
    size_t writes() const;
    // The person refuses the next approval request with this status.
    void refuse_next_approval(Status status);
    // Runs once, right after the next data read has taken its copy.
    void after_next_read(std::function<void()> action);

protected:
    DefaultState default_state() override;
    Found find_item(std::string_view service, std::string_view account, Detail detail) override;

private:
    using Key = std::pair<std::string, std::string>;
    // The pending refusal, if any; called with m_lock held.
    std::optional<Status> take_refusal();
    void store(std::string_view service, std::string_view account, std::string_view data,
        std::optional<std::string> generic, std::string label);

    mutable std::mutex m_lock;
    std::map<Key, Item> m_items;
    uint64_t m_next_reference = 1;
    bool m_locked = false;
    bool m_unreachable = false;
    bool m_observer_fails = false;
    double m_modified_clock = 800000000;
    size_t m_approvals = 0;
    size_t m_reads = 0;
    size_t m_writes = 0;
    std::optional<Status> m_refusal;
    std::function<void()> m_after_read;
};

}
