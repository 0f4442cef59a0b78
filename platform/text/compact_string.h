// A text kept behind one pointer, its length and bytes in a single block of their own size: a
// project index of years of captures holds four texts for each of a few hundred thousand items,
// and a std::string spends 32 bytes of its own on each beside the block that holds its bytes.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace ampora::text {

class CompactString {
public:
    CompactString() = default;
    CompactString(std::string_view text);
    CompactString(const std::string& text)
        : CompactString(std::string_view(text))
    {
    }
    CompactString(const char* text)
        : CompactString(std::string_view(text))
    {
    }
    CompactString(const CompactString& other)
        : CompactString(other.view())
    {
    }
    CompactString(CompactString&& other) noexcept
        : m_block(other.m_block)
    {
        other.m_block = nullptr;
    }
    CompactString& operator=(const CompactString& other);
    CompactString& operator=(CompactString&& other) noexcept;
    CompactString& operator=(std::string_view text);
    CompactString& operator=(const std::string& text) { return *this = std::string_view(text); }
    CompactString& operator=(const char* text) { return *this = std::string_view(text); }
    ~CompactString();

    [[nodiscard]] std::string_view view() const
    {
        // A view with somewhere to point, as an empty std::string gives: callers copy from it.
        if (!m_block)
            return { "", 0 };
        const auto first = static_cast<unsigned char>(m_block[0]);
        if (first != long_marker)
            return { m_block + 1, first };
        uint32_t size = 0;
        std::memcpy(&size, m_block + 1, sizeof size);
        return { m_block + long_header, size };
    }
    operator std::string_view() const { return view(); }
    [[nodiscard]] std::string str() const { return std::string(view()); }
    [[nodiscard]] size_t size() const { return view().size(); }
    [[nodiscard]] bool empty() const { return m_block == nullptr; }
    [[nodiscard]] bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }
    [[nodiscard]] bool ends_with(std::string_view suffix) const { return view().ends_with(suffix); }

    // One overload against a view serves every kind of text, this one included.
    friend bool operator==(const CompactString& a, std::string_view b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const CompactString& a, std::string_view b) { return a.view() <=> b; }

private:
    // Lengths below the marker take one byte; longer ones follow the marker in four.
    static constexpr unsigned char long_marker = 0xff;
    static constexpr size_t long_header = 1 + sizeof(uint32_t);
    static char* make_block(std::string_view text);

    // None for the empty text; else the length (one byte, or a marker byte and four) and the bytes.
    char* m_block = nullptr;
};

std::ostream& operator<<(std::ostream& out, const CompactString& text);

inline std::string operator+(std::string a, const CompactString& b) { return std::move(a.append(b.view())); }
inline std::string operator+(const CompactString& a, std::string_view b) { return a.str().append(b); }

}
