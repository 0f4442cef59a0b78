// Minisign public keys and signatures: reading their files and verifying a package and the
// signature's trusted comment, in both the pre-hashed and the legacy form.
#pragma once

#include "platform/error.h"

#include <array>
#include <string>
#include <string_view>

namespace ampora::update::minisign {

struct PublicKey {
    std::array<unsigned char, 8> key_id {};
    std::array<unsigned char, 32> key {};
};

enum class Form {
    // Ed25519 over the data itself ("Ed").
    Legacy,
    // Ed25519 over the BLAKE2b-512 digest of the data ("ED").
    Prehashed,
};

struct Signature {
    Form form = Form::Prehashed;
    std::array<unsigned char, 8> key_id {};
    std::array<unsigned char, 64> signature {};
    // The trusted comment without its "trusted comment: " label.
    std::string trusted_comment;
    // Ed25519 over the signature followed by the trusted comment.
    std::array<unsigned char, 64> global_signature {};
};

// The text of a public-key file: a comment line and the key line.
[[nodiscard]] Result<PublicKey> read_public_key(std::string_view file_text);

// The text of a signature file: untrusted comment, signature, trusted comment, global signature.
[[nodiscard]] Result<Signature> read_signature(std::string_view file_text);

// Checks that the signature was made by the key over `data`, and that its trusted comment is the
// one the key signed.
[[nodiscard]] Result<void> verify(const PublicKey& key, const Signature& signature, std::string_view data);

}
