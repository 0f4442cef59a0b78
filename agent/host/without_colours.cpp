// without_colours and the error-tail detail.
#include "agent/host/without_colours.h"

#include "platform/text/text_fold.h"
#include "platform/text/utf8.h"

namespace pellam_agent::run {

std::string without_colours(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '\x1b') {
            out += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = i + 2;
            // The cast is needed because std::isalpha is undefined for negative values, which
            // bytes outside ASCII have where char is signed.
            while (end < text.size() && !std::isalpha(static_cast<unsigned char>(text[end])))
                ++end;
            // With no closing letter the rest of the text goes too: "x\x1b[12" leaves "x".
            i = end < text.size() ? end + 1 : text.size();
            continue;
        }
        // A lone ESC takes nothing with it; the next character is kept.
        ++i;
    }
    return std::string(ampora::text::trim_white_space(out));
}

std::optional<std::string> detail_from_error_tail(std::string_view tail)
{
    while (!tail.empty()) {
        // The loop condition keeps size() - 1 from wrapping on an empty tail.
        size_t cut = tail.rfind('\n', tail.size() - 1);
        std::string_view line = cut == std::string_view::npos ? tail : tail.substr(cut + 1);
        // The tail shrinks before either continue, so the loop ends.
        tail = cut == std::string_view::npos ? std::string_view() : tail.substr(0, cut);
        auto trimmed = ampora::text::trim_white_space(line);
        if (trimmed.empty())
            continue;
        auto clean = without_colours(trimmed);
        // A line of nothing but colour sequences turns out blank only here.
        if (clean.empty())
            continue;
        return std::string(ampora::utf8::first_code_points(clean, 500));
    }
    return std::nullopt;
}

}
