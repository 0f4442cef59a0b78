// UTF-8 decoding with replacement of maximal invalid subparts, as the Unicode standard recommends.
#include "platform/text/utf8.h"

namespace ampora::utf8 {

std::optional<char32_t> next(std::string_view text, size_t& position)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(position);
    if (lead < 0x80) {
        ++position;
        return lead;
    }
    size_t length;
    char32_t value;
    // The allowed range of the second byte depends on the lead byte (no overlongs, no surrogates,
    // nothing above U+10FFFF).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        ++position;
        return std::nullopt;
    }
    size_t i = position + 1;
    for (size_t k = 1; k < length; ++k, ++i) {
        if (i >= text.size()) {
            position = i;
            return std::nullopt;
        }
        unsigned char c = byte(i);
        unsigned char min = k == 1 ? low : 0x80;
        unsigned char max = k == 1 ? high : 0xBF;
        if (c < min || c > max) {
            position = i;
            return std::nullopt;
        }
        value = (value << 6) | (c & 0x3F);
    }
    position = i;
    return value;
}

bool valid(std::string_view text)
{
    size_t position = 0;
    while (position < text.size()) {
        if (static_cast<unsigned char>(text[position]) < 0x80) {
            ++position;
            continue;
        }
        if (!next(text, position))
            return false;
    }
    return true;
}

std::string lossy(std::string_view text)
{
    if (valid(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    size_t position = 0;
    while (position < text.size()) {
        size_t start = position;
        if (next(text, position))
            out.append(text.substr(start, position - start));
        else
            out.append("\xEF\xBF\xBD");
    }
    return out;
}

std::string_view first_code_points(std::string_view text, size_t count)
{
    // Every code point takes at least one byte, so a text no longer than `count` bytes is kept whole.
    if (text.size() <= count)
        return text;
    size_t position = 0;
    for (size_t n = 0; n < count && position < text.size(); ++n) {
        ++position;
        while (position < text.size() && (static_cast<unsigned char>(text[position]) & 0xC0) == 0x80)
            ++position;
    }
    return text.substr(0, position);
}

}
