// Wiped key text.
#include "platform/keychain/secret.h"

#include <sodium.h>

namespace ampora::keychain {

void wipe_string(std::string& text)
{
    // Growing to the capacity never reallocates, and brings the bytes past the current length
    // within reach of the zeroing.
    text.resize(text.capacity());
    sodium_memzero(text.data(), text.size());
    text.clear();
}

Secret::Secret(std::string_view text)
{
    m_text.reserve(text.size());
    m_text.assign(text);
}

Secret Secret::adopt(std::string&& text)
{
    Secret secret;
    secret.m_text.reserve(text.size());
    secret.m_text.assign(text);
    wipe_string(text);
    return secret;
}

Secret::Secret(Secret&& other) noexcept
    : m_text(std::move(other.m_text))
{
    // A short string is copied rather than moved, so its old bytes may still sit in `other`.
    wipe_string(other.m_text);
}

Secret& Secret::operator=(Secret&& other) noexcept
{
    // Without this check a self-move would wipe the key it is meant to keep.
    if (this != &other) {
        wipe();
        m_text = std::move(other.m_text);
        wipe_string(other.m_text);
    }
    return *this;
}

void Secret::wipe() { wipe_string(m_text); }

// Moves the text to a larger buffer by hand, because std::string would free the old one unwiped.
// With size and capacity both 30, one extra byte reserves max(31, 60) = 60.
void Secret::grow_for(size_t extra)
{
    if (m_text.size() + extra <= m_text.capacity())
        return;
    std::string larger;
    larger.reserve(std::max(m_text.size() + extra, m_text.capacity() * 2));
    larger.assign(m_text);
    wipe_string(m_text);
    m_text.swap(larger);
}

void Secret::reserve(size_t bytes) { grow_for(bytes); }

void Secret::append(std::string_view text)
{
    // May wipe and replace the buffer, so the argument must not view this Secret's own text.
    grow_for(text.size());
    m_text.append(text);
}

void Secret::push_back(char c)
{
    grow_for(1);
    m_text.push_back(c);
}

}
