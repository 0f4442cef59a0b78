#include "platform/text/compact_string.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

namespace ampora::text {

char* CompactString::make_block(std::string_view text)
{
    if (text.empty())
        return nullptr;
    if (text.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("text too long to keep compactly");
    const bool short_text = text.size() < long_marker;
    const size_t header = short_text ? 1 : long_header;
    auto* block = static_cast<char*>(std::malloc(header + text.size()));
    if (!block)
        throw std::bad_alloc();
    if (short_text) {
        block[0] = char(text.size());
    } else {
        block[0] = char(long_marker);
        const auto size = uint32_t(text.size());
        std::memcpy(block + 1, &size, sizeof size);
    }
    std::memcpy(block + header, text.data(), text.size());
    return block;
}

CompactString::CompactString(std::string_view text)
    : m_block(make_block(text))
{
}

CompactString& CompactString::operator=(const CompactString& other)
{
    if (this != &other)
        *this = other.view();
    return *this;
}

CompactString& CompactString::operator=(CompactString&& other) noexcept
{
    if (this != &other) {
        std::free(m_block);
        m_block = other.m_block;
        other.m_block = nullptr;
    }
    return *this;
}

CompactString& CompactString::operator=(std::string_view text)
{
    // Made before the old block goes: the text may be a view of it.
    char* block = make_block(text);
    std::free(m_block);
    m_block = block;
    return *this;
}

CompactString::~CompactString() { std::free(m_block); }

std::ostream& operator<<(std::ostream& out, const CompactString& text) { return out << text.view(); }

}
