// SHA-256 digests (libsodium), as raw bytes for the encoders to write out.
#pragma once

#include <string>
#include <string_view>

namespace ampora::crypto {

// The 32 bytes of the digest of `bytes`.
[[nodiscard]] std::string sha256(std::string_view bytes);

}
