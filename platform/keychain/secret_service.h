// The keyring routines on the desktop's Secret Service (GNOME Keyring, KWallet) over D-Bus,
// through libsecret. Nothing here ever opens a prompt: a locked default collection answers as
// locked, and a prompt the service asks for is dismissed.
#pragma once

#include "platform/keychain/keychain.h"

#include <memory>

struct _GVariant;

namespace ampora::keychain {

class SecretServiceKeychain final : public Keychain {
public:
    Status am_write_group(
        std::string_view service, std::string_view account, uint16_t mask, std::string_view data) override;
    Status am_delete_credential(std::string_view service, std::string_view account) override;
    ReadResult read_item_data(std::string_view service, std::string_view account) override;
    // Watches the collections' item signals, their Locked property and the service's owner.
    Status am_observe_keychain() override;

    // Called by the bus connection's thread for each signal the service sends.
    void observe_signal(std::string_view interface, std::string_view member, _GVariant* body);

    struct Impl;

protected:
    DefaultState default_state() override;
    Found find_item(std::string_view service, std::string_view account, Detail detail) override;

private:
    // The observer keeps a pointer to this object on the bus connection's own thread, so it lives
    // as long as the process: the one instance comes from system_keychain().
    SecretServiceKeychain();
    ~SecretServiceKeychain() override;
    friend Keychain& system_keychain();

    std::unique_ptr<Impl> m_impl;
};

// The process's Secret Service keyring, created on first use.
Keychain& system_keychain();

}
