// Base64 through libsodium's constant-time coder.
#include "platform/text/base64.h"

#include <sodium.h>

namespace ampora::text {

namespace {

void ready()
{
    static const bool initialised = sodium_init() >= 0;
    (void)initialised;
}

std::string encode(std::string_view bytes, int variant)
{
    ready();
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(
        text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), variant);
    // The coder writes a closing NUL.
    text.resize(text.size() - 1);
    return text;
}

}

std::string encode_base64(std::string_view bytes) { return encode(bytes, sodium_base64_VARIANT_ORIGINAL); }

std::string encode_base64_url(std::string_view bytes)
{
    return encode(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

Result<std::string> decode_base64(std::string_view text)
{
    ready();
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
            nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL)
            != 0
        || end != text.data() + text.size())
        return fail("not valid base64");
    bytes.resize(length);
    return bytes;
}

}
