// Minisign key pairs made in a test, and signature files made with them, so no test ever relies
// on a key built into the program.
#pragma once

#include "platform/shell/update/minisign.h"
#include "platform/text/base64.h"

#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

namespace ampora::fakes {

class TestKey {
public:
    static TestKey make()
    {
        if (sodium_init() < 0)
            std::abort();
        TestKey key;
        crypto_sign_keypair(key.m_public.data(), key.m_secret.data());
        randombytes_buf(key.m_id.data(), key.m_id.size());
        return key;
    }

    // Another key pair that claims this one's key id.
    TestKey impostor() const
    {
        TestKey other = make();
        other.m_id = m_id;
        return other;
    }

    // The public-key file, and that file in Base64 as the build setting holds it.
    std::string public_file() const
    {
        return "untrusted comment: minisign public key\n" + ampora::text::encode_base64("Ed" + id() + bytes(m_public))
            + "\n";
    }
    std::string pubkey_setting() const { return ampora::text::encode_base64(public_file()); }

    // A signature file over `data` carrying `trusted` as its trusted comment.
    std::string sign(std::string_view data, std::string_view trusted,
        update::minisign::Form form = update::minisign::Form::Prehashed) const
    {
        std::string message(data);
        if (form == update::minisign::Form::Prehashed) {
            message.assign(crypto_generichash_BYTES_MAX, '\0');
            crypto_generichash(reinterpret_cast<unsigned char*>(message.data()), message.size(),
                reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
        }
        std::string signature = detached(message);
        std::string global = detached(signature + std::string(trusted));
        std::string algorithm = form == update::minisign::Form::Prehashed ? "ED" : "Ed";
        return "untrusted comment: signature from a test key\n"
            + ampora::text::encode_base64(algorithm + id() + signature) + "\ntrusted comment: " + std::string(trusted)
            + "\n" + ampora::text::encode_base64(global) + "\n";
    }

    // The signature file in Base64, as a manifest carries it.
    std::string manifest_signature(std::string_view data, std::string_view trusted,
        update::minisign::Form form = update::minisign::Form::Prehashed) const
    {
        return ampora::text::encode_base64(sign(data, trusted, form));
    }

private:
    template<size_t N>
    static std::string bytes(const std::array<unsigned char, N>& array)
    {
        return std::string(reinterpret_cast<const char*>(array.data()), N);
    }
    std::string id() const { return bytes(m_id); }
    std::string detached(const std::string& message) const
    {
        std::array<unsigned char, crypto_sign_BYTES> signature {};
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
            message.size(), m_secret.data());
        return bytes(signature);
    }

    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> m_public {};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> m_secret {};
    std::array<unsigned char, 8> m_id {};
};

}
