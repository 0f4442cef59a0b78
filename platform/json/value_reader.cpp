// Reads valid JSON text into a Value with one allocation per container and no regrowth.
#include "platform/json/value_reader.h"

#include "platform/json/pending_values.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <forward_list>
#include <tuple>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ampora::json::detail {

bool at_byte_path(const std::vector<BytePath>& byte_arrays, const std::vector<PathStep>& at)
{
    return std::ranges::any_of(byte_arrays, [&](const BytePath& path) {
        if (path.size() != at.size())
            return false;
        for (size_t i = 0; i < path.size(); ++i) {
            bool element = path[i] == "*";
            if (element != (at[i].kind == PathStep::Element) || (!element && path[i] != at[i].key))
                return false;
        }
        return true;
    });
}

namespace {

// Beyond this the recursion would risk the stack; the library's parser takes such texts.
constexpr size_t value_reader_recursion_limit = 512;

// Powers of ten that a double holds exactly.
constexpr double exact_powers_of_ten[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13,
    1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

// The value of eight digits 0..9, one a byte, the first in the lowest byte.
uint64_t eight_digits_value(uint64_t digits)
{
    digits = digits * 10 + (digits >> 8);
    return ((digits & 0x000000FF000000FFu) * (100 + (uint64_t(1000000) << 32))
               + ((digits >> 16) & 0x000000FF000000FFu) * (1 + (uint64_t(10000) << 32)))
        >> 32;
}

constexpr uint64_t integer_powers_of_ten[] = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000 };

// mantissa * 10^exponent when both factors are exact doubles: one multiplication or division then
// rounds correctly, to the double any correct reader gives. Other numbers are left to from_chars.
bool exact_decimal(uint64_t mantissa, int exponent, double& value)
{
    if (mantissa > (uint64_t(1) << 53) || exponent < -22 || exponent > 22)
        return false;
    value = double(mantissa);
    value = exponent < 0 ? value / exact_powers_of_ten[-exponent] : value * exact_powers_of_ten[exponent];
    return true;
}

// Recursive descent over the text. The position being read is handed from call to call and back,
// so that it stays in a register rather than going through memory at every step. Members and
// elements wait on two shared stacks until their container closes, so each container is allocated
// once at its final size.
class ValueReader {
public:
    ValueReader(std::string_view text, const ReadOptions& options)
        : m_begin(text.data())
        , m_end(text.data() + text.size())
        , m_max_depth(std::min(options.max_depth, value_reader_recursion_limit))
        , m_byte_arrays(options.byte_arrays)
    {
        // One allocation for the keys of any object a message holds, rather than one per doubling.
        m_keys.reserve(32);
    }

    std::optional<Value> read()
    {
        const char* at = m_begin;
        // The library's parser skips a UTF-8 byte order mark at the start.
        if (m_end - at >= 3 && std::memcmp(at, "\xEF\xBB\xBF", 3) == 0)
            at += 3;
        at = value(at);
        if (!at || spaces(at) != m_end)
            return std::nullopt;
        return std::move(m_values.back());
    }

private:
    static bool is_space(char c)
    {
        constexpr uint64_t spaces = (1ull << ' ') | (1ull << '\n') | (1ull << '\r') | (1ull << '\t');
        return static_cast<unsigned char>(c) <= ' ' && ((spaces >> static_cast<unsigned char>(c)) & 1) != 0;
    }

    // The first byte from `at` on that is no space.
    const char* spaces(const char* at) const
    {
        while (at != m_end && is_space(*at)) {
            ++at;
            // Indented text: the run of spaces after a line break is passed eight bytes at a time.
            while (m_end - at >= 8) {
                uint64_t word;
                std::memcpy(&word, at, 8);
                uint64_t other = word ^ 0x2020202020202020u;
                if (other != 0) {
                    at += std::countr_zero(other) / 8;
                    break;
                }
                at += 8;
            }
        }
        return at;
    }

    // Each reading step takes the position it starts at and gives back the one after what it read,
    // or null when the text breaks a rule there.
    const char* value(const char* at)
    {
        at = spaces(at);
        if (at == m_end)
            return nullptr;
        switch (*at) {
        case '{':
            return object(at);
        case '[':
            return array(at);
        case '"': {
            auto [after, text] = string(at);
            if (!after)
                return nullptr;
            m_values.emplace_back(Value::value_t::string);
            copy_into(m_values.back().get_ref<Value::string_t&>(), text);
            return after;
        }
        case 't':
            return literal(at, "true", true);
        case 'f':
            return literal(at, "false", false);
        case 'n':
            return literal(at, "null", nullptr);
        default:
            return number(at);
        }
    }

    // Made on the stack from the scalar itself: a Value made first and moved there costs a call.
    template<typename Scalar>
    const char* literal(const char* at, std::string_view word, Scalar value)
    {
        if (size_t(m_end - at) < word.size() || std::memcmp(at, word.data(), word.size()) != 0)
            return nullptr;
        m_values.emplace_back(value);
        return at + word.size();
    }

    bool enter()
    {
        if (m_depth >= m_max_depth)
            return false;
        ++m_depth;
        return true;
    }

    const char* object(const char* at)
    {
        if (!enter())
            return nullptr;
        ++at;
        size_t first = m_values.size();
        size_t first_key = m_keys.size();
        if (tracking())
            m_path.push_back({ PathStep::Key, {} });
        at = spaces(at);
        if (at != m_end && *at == '}') {
            ++at;
        } else {
            for (;;) {
                at = spaces(at);
                if (at == m_end || *at != '"')
                    return nullptr;
                auto [after, key] = string(at);
                if (!after)
                    return nullptr;
                // A decoded key lies in the buffer the next string overwrites.
                if (key.data() == m_decoded.data())
                    key = m_decoded_keys.emplace_front(key);
                m_keys.push_back(key);
                if (tracking())
                    m_path.back().key = m_keys.back();
                at = spaces(after);
                if (at == m_end || *at != ':')
                    return nullptr;
                at = value(at + 1);
                if (!at)
                    return nullptr;
                Next next = after_member(at, '}');
                if (next == Next::Broken)
                    return nullptr;
                if (next == Next::Closed)
                    break;
            }
        }
        if (tracking())
            m_path.pop_back();
        --m_depth;
        if (!unique_keys(first_key))
            return nullptr;

        Value object(Value::value_t::object);
        using Members = Value::object_t::Container;
        auto& members = static_cast<Members&>(object.get_ref<Value::object_t&>());
        members.reserve(m_keys.size() - first_key);
        for (size_t i = first_key, v = first; i < m_keys.size(); ++i, ++v) {
            members.emplace_back(
                std::piecewise_construct, std::forward_as_tuple(KeyCopy { *this, m_keys[i] }), std::forward_as_tuple());
            relocate(m_values[v], members.back().second);
        }
        m_keys.resize(first_key);
        m_values.forget_from(first);
        m_values.emplace_back(std::move(object));
        return at;
    }

    enum class Next { More, Closed, Broken };

    // Moves `at` past what follows a member or element: a comma, or the container's `close`.
    Next after_member(const char*& at, char close) const
    {
        at = spaces(at);
        if (at == m_end)
            return Next::Broken;
        char c = *at++;
        return c == ',' ? Next::More : c == close ? Next::Closed : Next::Broken;
    }

    // Keys of one object mostly differ in length or first byte, which settles it without a call.
    static bool same_key(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
    }

    // Duplicate keys are refused; a few keys are compared pairwise, many are sorted.
    bool unique_keys(size_t first_key) const
    {
        size_t count = m_keys.size() - first_key;
        if (count < 2)
            return true;
        const std::string_view* keys = m_keys.data() + first_key;
        if (count <= 16) {
            for (size_t i = 1; i < count; ++i) {
                for (size_t j = 0; j < i; ++j) {
                    if (same_key(keys[i], keys[j]))
                        return false;
                }
            }
            return true;
        }
        std::vector<std::string_view> sorted(keys, keys + count);
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    }

    const char* array(const char* at)
    {
        if (!enter())
            return nullptr;
        ++at;
        size_t first = m_values.size();
        bool tracked = tracking();
        bool bytes_asked = tracked && at_byte_path(m_byte_arrays, m_path);
        if (tracked)
            m_path.push_back({ PathStep::Element, {} });
        // While every element so far is an integer 0..255, the array is kept as bytes.
        std::vector<uint8_t> bytes;
        bool as_bytes = bytes_asked;
        at = spaces(at);
        if (at != m_end && *at == ']') {
            ++at;
        } else {
            for (;;) {
                at = value(at);
                if (!at)
                    return nullptr;
                if (as_bytes) {
                    Value& last = m_values.back();
                    if (last.is_number_unsigned() && last.get<uint64_t>() <= 255) {
                        bytes.push_back(uint8_t(last.get<uint64_t>()));
                        m_values.pop_back();
                    } else {
                        // Anything else there: the array reads as the plain array it was written as.
                        Value other = std::move(last);
                        m_values.pop_back();
                        for (uint8_t byte : bytes)
                            m_values.emplace_back(uint64_t(byte));
                        m_values.emplace_back(std::move(other));
                        as_bytes = false;
                    }
                }
                Next next = after_member(at, ']');
                if (next == Next::Broken)
                    return nullptr;
                if (next == Next::Closed)
                    break;
            }
        }
        if (tracked)
            m_path.pop_back();
        --m_depth;

        if (as_bytes) {
            m_values.emplace_back(Value::binary(std::move(bytes)));
            return at;
        }
        Value array(Value::value_t::array);
        auto& elements = array.get_ref<Value::array_t&>();
        elements.resize(m_values.size() - first);
        m_values.relocate_from(first, elements.data());
        m_values.emplace_back(std::move(array));
        return at;
    }

    // Copies `text` into the empty `out`. Most keys and values are short and lie on the input: those
    // are copied as one block of 16 bytes into the string's own room, which holds 15 and the
    // terminator, and the length set cuts what came after; a call that copies any length costs more
    // than the whole block.
    void copy_into(std::string& out, std::string_view text) const
    {
        constexpr size_t block = 16;
        static_assert(sizeof out <= 2 * block, "a short string keeps its bytes in the string itself");
        auto at = reinterpret_cast<uintptr_t>(text.data());
        bool on_input = at >= reinterpret_cast<uintptr_t>(m_begin) && at < reinterpret_cast<uintptr_t>(m_end);
        if (text.size() < block && on_input && size_t(m_end - text.data()) >= block) {
            out.resize_and_overwrite(block - 1, [&](char* room, size_t) {
                std::memcpy(room, text.data(), block);
                return text.size();
            });
        } else {
            out.assign(text);
        }
    }

    // A key made where it is stored: a string moved there would copy its bytes again.
    struct KeyCopy {
        const ValueReader& reader;
        std::string_view text;
        operator std::string() const
        {
            std::string key;
            reader.copy_into(key, text);
            return key;
        }
    };

    // The first byte from `at` on that needs decoding or ends the string: anything but printable
    // ASCII other than the quote and backslash.
    const char* plain_run(const char* at) const
    {
#ifdef __SSE2__
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        // Control characters and, compared as signed, every byte from 0x80 up.
        const __m128i below_space = _mm_set1_epi8(' ');
        while (m_end - at >= 16) {
            __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                _mm_cmplt_epi8(chunk, below_space));
            int mask = _mm_movemask_epi8(stop);
            if (mask != 0)
                return at + __builtin_ctz(unsigned(mask));
            at += 16;
        }
#endif
        while (at != m_end) {
            auto c = static_cast<unsigned char>(*at);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
                return at;
            ++at;
        }
        return at;
    }

    // A string read, and where reading goes on after it (null when the string is malformed).
    struct StringRead {
        const char* after;
        std::string_view text;
    };

    // Reads a string from its opening quote at `at`: the text on the input itself when nothing needs
    // decoding, else on the decoded copy, which lasts until the next string is read.
    StringRead string(const char* at)
    {
        const char* start = ++at;
        at = plain_run(at);
        if (at != m_end && *at == '"')
            return { at + 1, std::string_view(start, size_t(at - start)) };
        return decoded_string(start, at);
    }

    // The rest of a string from the first byte that needs decoding, `at`, on; `start` is its first byte.
    StringRead decoded_string(const char* start, const char* at)
    {
        std::string& out = m_decoded;
        out.assign(start, at);
        for (;;) {
            if (at == m_end)
                return {};
            auto c = static_cast<unsigned char>(*at);
            if (c == '"')
                return { at + 1, out };
            if (c == '\\') {
                at = escape(at, out);
            } else if (c >= 0x80) {
                const char* begin = at;
                at = utf8_sequence(at);
                if (at)
                    out.append(begin, at);
            } else {
                return {}; // a control character
            }
            if (!at)
                return {};
            start = at;
            at = plain_run(at);
            out.append(start, at);
        }
    }

    // Moves past one well-formed UTF-8 sequence of two to four bytes, as the library checks them.
    const char* utf8_sequence(const char* at) const
    {
        auto byte = [&](size_t i) { return static_cast<unsigned char>(at[i]); };
        auto in = [](unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; };
        size_t left = size_t(m_end - at);
        unsigned char lead = byte(0);
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (left < length)
            return nullptr;
        bool ok;
        if (in(lead, 0xC2, 0xDF))
            ok = in(byte(1), 0x80, 0xBF);
        else if (lead == 0xE0)
            ok = in(byte(1), 0xA0, 0xBF) && in(byte(2), 0x80, 0xBF);
        else if (in(lead, 0xE1, 0xEC) || in(lead, 0xEE, 0xEF))
            ok = in(byte(1), 0x80, 0xBF) && in(byte(2), 0x80, 0xBF);
        else if (lead == 0xED)
            ok = in(byte(1), 0x80, 0x9F) && in(byte(2), 0x80, 0xBF);
        else if (lead == 0xF0)
            ok = in(byte(1), 0x90, 0xBF) && in(byte(2), 0x80, 0xBF) && in(byte(3), 0x80, 0xBF);
        else if (in(lead, 0xF1, 0xF3))
            ok = in(byte(1), 0x80, 0xBF) && in(byte(2), 0x80, 0xBF) && in(byte(3), 0x80, 0xBF);
        else if (lead == 0xF4)
            ok = in(byte(1), 0x80, 0x8F) && in(byte(2), 0x80, 0xBF) && in(byte(3), 0x80, 0xBF);
        else
            ok = false;
        return ok ? at + length : nullptr;
    }

    // Decodes the escape at `at` onto `out`.
    const char* escape(const char* at, std::string& out) const
    {
        if (m_end - at < 2)
            return nullptr;
        char kind = at[1];
        at += 2;
        switch (kind) {
        case '"':
        case '\\':
        case '/':
            out += kind;
            return at;
        case 'b':
            out += '\b';
            return at;
        case 'f':
            out += '\f';
            return at;
        case 'n':
            out += '\n';
            return at;
        case 'r':
            out += '\r';
            return at;
        case 't':
            out += '\t';
            return at;
        case 'u':
            break;
        default:
            return nullptr;
        }
        int unit = hex4(at);
        if (unit < 0)
            return nullptr;
        at += 4;
        uint32_t code = uint32_t(unit);
        if (code >= 0xDC00 && code <= 0xDFFF)
            return nullptr;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (m_end - at < 2 || at[0] != '\\' || at[1] != 'u')
                return nullptr;
            at += 2;
            int low = hex4(at);
            if (low < 0xDC00 || low > 0xDFFF)
                return nullptr;
            at += 4;
            code = 0x10000 + ((code - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
        }
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
        return at;
    }

    // The four hex digits of a \u escape at `at`, or -1.
    int hex4(const char* at) const
    {
        if (m_end - at < 4)
            return -1;
        int code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = at[i];
            int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'       ? c - 'a' + 10
                : c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                             : -1;
            if (digit < 0)
                return -1;
            code = code * 16 + digit;
        }
        return code;
    }

    // Integers stay integers (unsigned unless negative) while they fit 64 bits, as the library
    // reads them; anything with a fraction or exponent, or too large, is a float.
    const char* number(const char* at)
    {
        const char* start = at;
        bool negative = *at == '-';
        if (negative)
            ++at;
        const char* digits = at;
        if (at == m_end || *at < '0' || *at > '9')
            return nullptr;
        // Every digit, fraction included; up to 19 of them cannot overflow the sum.
        uint64_t mantissa = 0;
        if (*at == '0') {
            ++at;
        } else {
            at = digit_run(at, mantissa);
        }
        size_t digit_count = size_t(at - digits);
        bool integer = true;
        int exponent = 0;
        if (at != m_end && *at == '.') {
            integer = false;
            const char* fraction = ++at;
            at = digit_run(at, mantissa);
            if (at == fraction)
                return nullptr;
            digit_count += size_t(at - fraction);
            exponent = -int(std::min<ptrdiff_t>(at - fraction, 100000));
        }
        if (at != m_end && (*at == 'e' || *at == 'E')) {
            integer = false;
            ++at;
            bool exponent_negative = false;
            if (at != m_end && (*at == '+' || *at == '-'))
                exponent_negative = *at++ == '-';
            const char* exponent_digits = at;
            int written = 0;
            while (at != m_end && *at >= '0' && *at <= '9') {
                // Far past the fast path's reach; from_chars reads the rest.
                if (written < 100000)
                    written = written * 10 + (*at - '0');
                ++at;
            }
            if (at == exponent_digits)
                return nullptr;
            exponent += exponent_negative ? -written : written;
        }
        if (integer) {
            if (digit_count <= 19) {
                if (!negative) {
                    m_values.emplace_back(mantissa);
                    return at;
                }
                if (mantissa <= uint64_t(INT64_MAX)) {
                    m_values.emplace_back(-int64_t(mantissa));
                    return at;
                }
            }
            if (negative) {
                int64_t value = 0;
                if (std::from_chars(start, at, value).ec == std::errc()) {
                    m_values.emplace_back(value);
                    return at;
                }
            } else {
                uint64_t value = 0;
                if (std::from_chars(start, at, value).ec == std::errc()) {
                    m_values.emplace_back(value);
                    return at;
                }
            }
        }
        double value = 0;
        if (digit_count <= 19 && exact_decimal(mantissa, exponent, value)) {
            m_values.emplace_back(negative ? -value : value);
            return at;
        }
        if (std::from_chars(start, at, value).ec != std::errc())
            return nullptr;
        m_values.emplace_back(value);
        return at;
    }

    // Moves past a run of digits from `at`, adding them to `mantissa`, which wraps past 19 digits
    // (callers count them). Eight bytes are looked at once while the text has them.
    const char* digit_run(const char* at, uint64_t& mantissa) const
    {
        static_assert(std::endian::native == std::endian::little, "the first byte read is the lowest");
        constexpr uint64_t zeros = 0x3030303030303030u;
        while (m_end - at >= 8) {
            uint64_t chunk;
            std::memcpy(&chunk, at, 8);
            // The high bit of each byte that is not a digit. A byte's borrow or carry reaches only
            // the bytes after it, so the first byte marked is the first that is not a digit.
            uint64_t other = ((chunk + 0x4646464646464646u) | (chunk - zeros)) & 0x8080808080808080u;
            size_t count = other ? size_t(std::countr_zero(other)) / 8 : 8;
            if (count == 0)
                return at;
            // The digits moved to the end of the eight, behind zeros.
            uint64_t values = (chunk - zeros) << (8 * (8 - count));
            mantissa = mantissa * integer_powers_of_ten[count] + eight_digits_value(values);
            at += count;
            if (count < 8)
                return at;
        }
        while (at != m_end && *at >= '0' && *at <= '9') {
            mantissa = mantissa * 10 + uint64_t(*at - '0');
            ++at;
        }
        return at;
    }

    bool tracking() const { return !m_byte_arrays.empty(); }

    const char* m_begin;
    const char* m_end;
    size_t m_max_depth;
    size_t m_depth = 0;
    const std::vector<BytePath>& m_byte_arrays;
    std::vector<PathStep> m_path;
    PendingValues m_values;
    // The keys of the objects being read, on the text itself or on m_decoded_keys.
    std::vector<std::string_view> m_keys;
    // Escaped keys decoded, where they stay put; made empty without allocating, as most texts have none.
    std::forward_list<std::string> m_decoded_keys;
    std::string m_decoded;
};

}

std::optional<Value> read_valid(std::string_view text, const ReadOptions& options)
{
    return ValueReader(text, options).read();
}

}
