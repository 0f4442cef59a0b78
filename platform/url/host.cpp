// Host parsing after the URL Standard: IPv6 in brackets, percent-decoded domains mapped by
// libidn2's UTS 46, dotted IPv4 with hexadecimal and octal parts.
#include "platform/url/host.h"

#include "platform/text/hex.h"
#include "platform/text/split.h"

#include <idn2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ampora::url {

namespace {

bool forbidden_host_char(char c)
{
    // The explicit length keeps the leading NUL in the set; built from the literal alone, the view
    // would end there and be empty.
    constexpr std::string_view forbidden { "\0\t\n\r #/:<>?@[\\]^|", 17 };
    return forbidden.find(c) != std::string_view::npos;
}

// Stricter than the opaque-host check: it also refuses control characters and any "%" that
// decoding left behind.
bool forbidden_domain_char(char c)
{
    auto byte = static_cast<unsigned char>(c);
    return forbidden_host_char(c) || byte < 0x20 || c == '%' || byte == 0x7f;
}

// Decodes in a single pass, so "%2541" becomes "%41" and is not decoded again. A "%" without two
// hexadecimal digits after it is kept as it stands.
std::string percent_decode(std::string_view input)
{
    std::string out;
    out.reserve(input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '%' && i + 2 < input.size()) {
            int high = text::hex_value(input[i + 1]);
            int low = text::hex_value(input[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += input[i];
    }
    return out;
}

// One IPv4 part as a number: "0x" hexadecimal, a leading "0" octal, otherwise decimal.
std::optional<uint64_t> ipv4_number(std::string_view part)
{
    if (part.empty())
        return std::nullopt;
    // A lone "0" stays decimal, since both prefixes need at least two characters. "0x" with
    // nothing after it gives 0, "010" gives 8, and "08" gives nothing because 8 is no octal digit.
    int radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    uint64_t value = 0;
    for (char c : part) {
        int digit = text::hex_value(c);
        if (digit < 0 || digit >= radix)
            return std::nullopt;
        // Anything this large is refused later; stop before overflowing.
        value = std::min<uint64_t>(value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit), 1ull << 40);
    }
    return value;
}

std::vector<std::string_view> dot_parts(std::string_view host) { return text::split(host, '.'); }

// Whether the last label is a number, which makes the whole host an IPv4 address.
bool ends_in_number(std::string_view domain)
{
    std::vector<std::string_view> parts = dot_parts(domain);
    // One trailing dot is ignored, so "1.2.3.4." still counts as an address, while an empty host
    // does not.
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty() && std::ranges::all_of(last, [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    return ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view domain)
{
    std::vector<std::string_view> parts = dot_parts(domain);
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    // This limit must come before the range check below, whose shift relies on one to four
    // numbers.
    if (parts.size() > 4)
        return fail("invalid IPv4 address");
    std::vector<uint64_t> numbers;
    for (std::string_view part : parts) {
        std::optional<uint64_t> number = ipv4_number(part);
        if (!number)
            return fail("invalid IPv4 address");
        numbers.push_back(*number);
    }
    for (size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return fail("invalid IPv4 address");
    }
    // With n parts the last one has 5 - n bytes: below 256 for four parts, below 2^32 for one.
    if (numbers.back() >= (1ull << (8 * (5 - numbers.size()))))
        return fail("invalid IPv4 address");
    uint64_t address = numbers.back();
    for (size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += (shift < 24 ? "." : "") + std::to_string((address >> shift) & 0xff);
    return text;
}

// Turns the text between the brackets into eight 16-bit pieces. `piece` is the next slot to fill
// and `compress` the slot right after the "::", if one was seen. Gives nothing on any malformed
// input.
std::optional<std::array<uint16_t, 8>> ipv6_pieces(std::string_view input)
{
    std::array<uint16_t, 8> address {};
    size_t piece = 0;
    std::optional<size_t> compress;
    size_t i = 0;
    // Reading past the end gives NUL, which matches none of the characters tested below, so
    // lookahead needs no bounds checks.
    auto at = [&](size_t k) { return k < input.size() ? input[k] : '\0'; };
    if (at(0) == ':') {
        if (at(1) != ':')
            return std::nullopt;
        i = 2;
        // The "::" takes up one slot itself, because it stands for at least one zero piece.
        compress = ++piece;
    }
    while (i < input.size()) {
        if (piece == 8)
            return std::nullopt;
        // The colon after a piece is consumed along with that piece, so a colon here is the second
        // of a "::". Only one is allowed, as two would leave the lengths of the gaps open.
        if (at(i) == ':') {
            if (compress)
                return std::nullopt;
            ++i;
            compress = ++piece;
            continue;
        }
        uint32_t value = 0;
        size_t length = 0;
        while (length < 4 && text::hex_value(at(i)) >= 0) {
            value = value * 16 + static_cast<uint32_t>(text::hex_value(at(i)));
            ++i;
            ++length;
        }
        if (at(i) == '.') {
            // A dotted IPv4 tail fills two pieces, so it must start at piece 6 or earlier.
            if (length == 0 || piece > 6)
                return std::nullopt;
            // Steps back over the digits just read as hexadecimal, to read them again as decimal.
            i -= length;
            size_t seen = 0;
            while (i < input.size()) {
                std::optional<uint32_t> part;
                if (seen > 0) {
                    if (at(i) != '.' || seen >= 4)
                        return std::nullopt;
                    ++i;
                }
                if (!(at(i) >= '0' && at(i) <= '9'))
                    return std::nullopt;
                while (at(i) >= '0' && at(i) <= '9') {
                    uint32_t digit = static_cast<uint32_t>(at(i) - '0');
                    if (part == 0u)
                        return std::nullopt;
                    part = part.value_or(0) * 10 + digit;
                    if (*part > 255)
                        return std::nullopt;
                    ++i;
                }
                address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + *part);
                ++seen;
                if (seen == 2 || seen == 4)
                    ++piece;
            }
            if (seen != 4)
                return std::nullopt;
            break;
        }
        if (at(i) == ':') {
            ++i;
            // A single colon may not end the address; "1::" passes because its second colon is
            // still to come here.
            if (i >= input.size())
                return std::nullopt;
        } else if (i < input.size()) {
            return std::nullopt;
        }
        address[piece++] = static_cast<uint16_t>(value);
    }
    if (compress) {
        // Moves the pieces read after "::" to the end, last one first, leaving zeros in the gap.
        // For "1::2" the 2 sits in slot 2 with `compress` at 2, so one swap takes it to slot 7.
        size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

// The bracketed text form: lower-case hexadecimal, the first longest run of two or more zero
// pieces written as "::".
std::string ipv6_text(const std::array<uint16_t, 8>& address)
{
    // Starting the best length at 1 leaves a single zero piece written as "0", and a start of 8
    // means no run was found.
    size_t best_start = 8, best_length = 1, run_start = 0, run_length = 0;
    for (size_t i = 0; i < 8; ++i) {
        if (address[i] == 0) {
            if (run_length++ == 0)
                run_start = i;
            // The strict comparison keeps the first of two equally long runs.
            if (run_length > best_length) {
                best_start = run_start;
                best_length = run_length;
            }
        } else {
            run_length = 0;
        }
    }
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text = "[";
    for (size_t i = 0; i < 8; ++i) {
        if (i == best_start) {
            // After an earlier piece its own colon is already written, so one more completes the
            // "::".
            text += i == 0 ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        std::string piece;
        // The test for an empty piece makes a zero value come out as "0".
        for (uint16_t value = address[i]; value > 0 || piece.empty(); value /= 16)
            piece.insert(piece.begin(), digits[value % 16]);
        text += piece;
        if (i < 7)
            text += ':';
    }
    return text + "]";
}

// Gives the lower-case ASCII form of a domain. Plain ASCII is only lower-cased; anything else goes
// through libidn2, which turns its labels into "xn--" form.
Result<std::string> domain_to_ascii(const std::string& domain)
{
    bool ascii = std::ranges::all_of(domain, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string lower = domain;
        std::ranges::transform(lower, lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
        return lower;
    }
    char* mapped = nullptr;
    // Non-transitional processing keeps letters such as "ß" distinct instead of mapping them to
    // "ss".
    int status = idn2_to_ascii_8z(domain.c_str(), &mapped, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    if (status != IDN2_OK || mapped == nullptr)
        return fail("invalid international domain name");
    // The library allocated the result, so it is copied before being released.
    std::string text(mapped);
    idn2_free(mapped);
    return text;
}

}

// Brackets select IPv6 for either kind of host. An opaque host is then checked and returned as
// written, even if empty. Any other host is decoded, mapped to ASCII, checked and, when its last
// label is a number, rewritten as dotted IPv4.
Result<std::string> parse_host(std::string_view input, HostKind kind)
{
    if (input.starts_with('[')) {
        if (!input.ends_with(']') || input.size() < 2)
            return fail("invalid IPv6 address");
        std::optional<std::array<uint16_t, 8>> pieces = ipv6_pieces(input.substr(1, input.size() - 2));
        if (!pieces)
            return fail("invalid IPv6 address");
        return ipv6_text(*pieces);
    }
    if (kind == HostKind::Opaque) {
        if (std::ranges::any_of(input, forbidden_host_char))
            return fail("invalid domain character");
        return std::string(input);
    }
    std::string domain = percent_decode(input);
    std::string ascii = TRY(domain_to_ascii(domain));
    if (ascii.empty())
        return fail("empty host");
    // Checked after decoding and mapping, so that "a%2Fb" is refused for the slash it decodes to.
    if (std::ranges::any_of(ascii, forbidden_domain_char))
        return fail("invalid domain character");
    if (ends_in_number(ascii))
        return parse_ipv4(ascii);
    return ascii;
}

}
