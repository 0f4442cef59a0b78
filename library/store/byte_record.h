// Numbers and texts laid one after another in a string, and read back with every length checked:
// a file of the cache folder written by this program, read only by it on the same machine.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::library::store::byte_record {

inline void put(std::string& out, uint64_t number)
{
    out.append(reinterpret_cast<const char*>(&number), sizeof number);
}

inline void put(std::string& out, std::string_view text)
{
    put(out, uint64_t(text.size()));
    out += text;
}

inline void put(std::string& out, const std::vector<uint32_t>& numbers)
{
    put(out, uint64_t(numbers.size()));
    out.append(reinterpret_cast<const char*>(numbers.data()), numbers.size() * sizeof(uint32_t));
}

// Reads what `put` wrote; once a read runs past the end, every later one fails too.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : m_bytes(bytes)
    {
    }

    std::optional<uint64_t> number()
    {
        uint64_t number = 0;
        if (!take(sizeof number))
            return std::nullopt;
        std::memcpy(&number, m_taken.data(), sizeof number);
        return number;
    }
    std::optional<std::string_view> text()
    {
        auto size = number();
        if (!size || !take(*size))
            return std::nullopt;
        return m_taken;
    }
    bool numbers(std::vector<uint32_t>& into)
    {
        auto count = number();
        if (!count || *count > m_bytes.size() / sizeof(uint32_t) || !take(*count * sizeof(uint32_t)))
            return false;
        into.resize(*count);
        std::memcpy(into.data(), m_taken.data(), m_taken.size());
        return true;
    }
    bool text(std::string& into)
    {
        auto read = text();
        if (read)
            into.assign(*read);
        return read.has_value();
    }
    bool at_end() const { return !m_failed && m_bytes.empty(); }

private:
    bool take(uint64_t size)
    {
        if (size > m_bytes.size()) {
            m_bytes = {};
            m_failed = true;
        }
        if (m_failed)
            return false;
        m_taken = m_bytes.substr(0, size);
        m_bytes.remove_prefix(size);
        return true;
    }

    std::string_view m_bytes;
    std::string_view m_taken;
    bool m_failed = false;
};

}
