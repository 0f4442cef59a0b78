/*
 * Hashes a whole byte string in one libsodium call, writing straight into a string already sized
 * for the digest.
 */
#include "platform/crypto/sha256.h"

#include <sodium.h>

namespace ampora::crypto {

std::string sha256(std::string_view bytes)
{
    std::string digest(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(digest.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return digest;
}

}
