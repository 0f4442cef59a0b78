// Case folding and trimming through ICU's character properties and case mappings.
#include "platform/text/text_fold.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace ampora::text {

namespace {

bool is_white_space(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

void lower_case_with_icu(std::string_view text, std::string& out)
{
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    // The root locale ("") gives the language-independent mapping, final sigma included.
    icu::CaseMap::utf8ToLower(
        "", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr, status);
    if (U_FAILURE(status))
        out.assign(text);
}

}

std::string_view trim_white_space(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!is_white_space(c))
            break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, start, previous, c);
        if (!is_white_space(c))
            break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::vector<std::string_view> split_white_space(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    std::vector<std::string_view> words;
    int32_t word_start = 0;
    int32_t position = 0;
    while (position < length) {
        int32_t at = position;
        UChar32 c;
        U8_NEXT(bytes, position, length, c);
        if (!is_white_space(c))
            continue;
        if (at > word_start)
            words.push_back(text.substr(static_cast<size_t>(word_start), static_cast<size_t>(at - word_start)));
        word_start = position;
    }
    if (length > word_start)
        words.push_back(text.substr(static_cast<size_t>(word_start)));
    return words;
}

void lower_case_into(std::string_view text, std::string& out)
{
    // Plain ASCII, by far the most common case, maps byte by byte; the first other byte hands the
    // whole text to ICU.
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            out.clear();
            lower_case_with_icu(text, out);
            return;
        }
        out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
}

std::string lower_case(std::string_view text)
{
    std::string out;
    lower_case_into(text, out);
    return out;
}

}
