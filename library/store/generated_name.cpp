// Making file names from titles.
#include "library/store/generated_name.h"

#include "library/files/safe_name.h"
#include "library/store/item_names.h"
#include "platform/text/text_fold.h"
#include "platform/text/utf8.h"

namespace quillon_lib::library::store {

using ampora::fail;

namespace {

// Turns item titles into file names and makes numbered variants of a name. Characters unfit for a
// name become dashes, then trimming, the extension and the shared name check follow, so the check
// sees the finished name. A variant splits the name at its extension and puts the caller's number
// between the halves.
bool replaced(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '/' || c == ':' || c == '\\'; }

}

ampora::Result<std::string> generated_name(std::string_view title, std::string_view extension)
{
    std::string cleaned;
    cleaned.reserve(title.size());
    size_t position = 0;
    while (position < title.size()) {
        size_t start = position;
        auto c = ampora::utf8::next(title, position);
        if (c && replaced(*c))
            cleaned.push_back('-');
        else
            cleaned.append(title.substr(start, position - start));
    }
    std::string_view name = ampora::text::trim_white_space(cleaned);
    while (name.starts_with('.'))
        name.remove_prefix(1);
    if (name.empty())
        return fail("A title is required");
    std::string result(name);
    if (!ascii_lower(result).ends_with("." + std::string(extension)))
        result += "." + std::string(extension);
    TRY(files::safe_name(result));
    if (result.starts_with('.'))
        return fail("A visible file or folder name is required");
    return result;
}

ampora::Result<std::string> numbered_name(std::string_view name, uint64_t n)
{
    std::string lower = ascii_lower(name);
    std::string_view stem = name;
    std::string_view extension = "txt";
    auto split = [&](size_t dot) {
        stem = name.substr(0, dot);
        extension = name.substr(dot + 1);
    };
    // The two-part endings are tried first, since the last dot alone would split "a.univer.json"
    // into "a.univer" and "json". Here 13 characters less 12 leave the stem "a", and number 2
    // gives "a (2).univer.json".
    if (lower.ends_with(".univer.json"))
        split(name.size() - 12);
    else if (lower.ends_with(".d3.js"))
        split(name.size() - 6);
    else if (size_t dot = name.rfind('.'); dot != std::string_view::npos)
        split(dot);
    // ".txt" has its last dot at 0, which leaves no stem.
    if (stem.empty())
        return fail("Invalid filename");
    return std::string(stem) + " (" + std::to_string(n) + ")." + std::string(extension);
}

}
