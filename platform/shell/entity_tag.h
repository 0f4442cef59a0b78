// Entity tags of command answers: the text a page already holds is named by its tag, and a request
// naming it in If-None-Match is told "unchanged" instead of receiving the text again.
#pragma once

#include <string>
#include <string_view>

namespace ampora::shell {

// The ETag header's value for `tag` (letters, digits and '-' only, so it needs no escaping).
inline std::string quoted_tag(std::string_view tag) { return "\"" + std::string(tag) + "\""; }

// Whether an If-None-Match value names `tag`: a comma-separated list of quoted tags, each
// possibly weak ("W/"), compared weakly as that header asks. "*" names nothing: a command's
// answer always has a current text, and only a tag the page was given may stand for it.
inline bool none_match_names(std::string_view if_none_match, std::string_view tag)
{
    if (tag.empty())
        return false;
    const std::string wanted = quoted_tag(tag);
    while (!if_none_match.empty()) {
        auto comma = if_none_match.find(',');
        std::string_view entry = if_none_match.substr(0, comma);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
            entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t'))
            entry.remove_suffix(1);
        if (entry.starts_with("W/"))
            entry.remove_prefix(2);
        if (entry == wanted)
            return true;
        if (comma == std::string_view::npos)
            break;
        if_none_match.remove_prefix(comma + 1);
    }
    return false;
}

}
