// Standard Base64 (RFC 4648 alphabet, with padding), as data URLs, key files and signatures use it.
#pragma once

#include "platform/error.h"

#include <string>
#include <string_view>

namespace ampora::text {

[[nodiscard]] std::string encode_base64(std::string_view bytes);

// The URL-safe alphabet ("-" and "_") without padding, for names and ids.
[[nodiscard]] std::string encode_base64_url(std::string_view bytes);

// Refuses anything but complete, padded Base64 without white space.
[[nodiscard]] Result<std::string> decode_base64(std::string_view text);

}
