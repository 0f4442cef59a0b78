// XXH64, the 64-bit xxHash digest: a fast check that a file's bytes are the ones seen before,
// several gigabytes a second. Not a cryptographic digest: it tells changed bytes from unchanged,
// never who changed them.
#pragma once

#include <cstdint>
#include <string_view>

namespace ampora::crypto {

[[nodiscard]] uint64_t xxh64(std::string_view bytes, uint64_t seed = 0);

}
