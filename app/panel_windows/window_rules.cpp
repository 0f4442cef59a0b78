// Pop-up requests, navigation guard and close requests.
#include "app/panel_windows/window_rules.h"

#include "app/panel_windows/desktop.h"

#include <algorithm>
#include <cctype>

namespace quillon_lib::panel_windows {

namespace {

// An address cut into the parts the pop-up rules compare. Scheme and host are in lower case, the
// port is set only if digits were written, and the path is never empty. A missing query differs
// from an empty one, which a bare trailing "?" gives.
struct Address {
    std::string scheme;
    std::string host;
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;
};

std::string lower(std::string_view text)
{
    // The conversion goes through unsigned char because std::tolower is undefined for negative
    // values other than EOF.
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return result;
}

// scheme://host[:port]/path?query#fragment; only absolute addresses with a host.
std::optional<Address> parse_address(std::string_view url)
{
    // Relative addresses such as "panel.html?chat" and forms such as "about:blank" have no "://"
    // and drop out here.
    auto colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    Address address;
    address.scheme = lower(url.substr(0, colon));
    if (!std::ranges::all_of(
            address.scheme, [](char c) { return std::isalnum((unsigned char)c) || c == '+' || c == '-' || c == '.'; }))
        return std::nullopt;
    // The fragment goes first, so a "/" or "?" inside it cannot be taken for the start of the path
    // or query.
    std::string_view rest = url.substr(colon + 3);
    if (auto hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    auto path_start = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, path_start);
    rest = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
    // An authority with user information is refused outright, so text before an "@" cannot pass
    // for the host.
    if (authority.find('@') != std::string_view::npos || authority.empty())
        return std::nullopt;
    std::string_view host = authority;
    // The last colon starts a port only if no "]" follows it. In "[::1]" the colons belong to the
    // IPv6 host, while "[::1]:80" gives host "[::1]" and port 80.
    auto port_colon = authority.rfind(':');
    if (port_colon != std::string_view::npos && authority.find(']', port_colon) == std::string_view::npos) {
        host = authority.substr(0, port_colon);
        std::string_view digits = authority.substr(port_colon + 1);
        if (!digits.empty()) {
            // Five digits at most keep std::stoi within range; a value such as 99999 then fails
            // the limit below. A colon with nothing after it leaves the port unset.
            if (digits.size() > 5
                || !std::ranges::all_of(digits, [](char c) { return std::isdigit((unsigned char)c); }))
                return std::nullopt;
            int port = std::stoi(std::string(digits));
            if (port > 65535)
                return std::nullopt;
            address.port = port;
        }
    }
    if (host.empty())
        return std::nullopt;
    address.host = lower(host);
    auto question = rest.find('?');
    address.path = std::string(rest.substr(0, question));
    if (address.path.empty())
        address.path = "/";
    if (question != std::string_view::npos)
        address.query = std::string(rest.substr(question + 1));
    return address;
}

std::optional<int> default_port(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    // Other schemes, the shell's own among them, have no default port, so a written port never
    // equals an absent one there.
    return std::nullopt;
}

bool same_origin(const Address& a, const Address& b)
{
    // Both sides get their default filled in, so http with port 80 equals http without a port.
    auto port_a = a.port ? a.port : default_port(a.scheme);
    auto port_b = b.port ? b.port : default_port(b.scheme);
    return a.scheme == b.scheme && a.host == b.host && port_a == port_b;
}

}

std::optional<PopupTarget> popup_target(std::string_view url, std::string_view main_url)
{
    auto requested = parse_address(url);
    if (!requested || requested->path != "/panel.html" || !requested->query)
        return std::nullopt;
    std::optional<PopupTarget> target;
    const std::string& query = *requested->query;
    // The whole query has to be the pane word, so "canvas&x=1" names no pane.
    if (auto pane = pane_from_word(query))
        target = PopupTarget { PopupKind::Pane, std::string(pane_label(*pane)), std::string(pane_title(*pane)) };
    else if (query.starts_with("reader=")) {
        // The label is rebuilt from the parsed UUID, not copied from the request, so the different
        // spellings of one UUID lead to the same window label.
        auto id = parse_any_uuid(std::string_view(query).substr(7));
        if (!id)
            return std::nullopt;
        target = PopupTarget { PopupKind::Reader, "reader-" + id->to_string(), "Preview" };
    } else
        return std::nullopt;
    // A main address that cannot be parsed denies the request as well, since there is then no
    // origin to match.
    auto main = parse_address(main_url);
    if (!main || !same_origin(*requested, *main))
        return std::nullopt;
    return target;
}

bool navigation_allowed(PopupKind kind, std::string_view opened_with, std::string_view url)
{
    // Addresses are compared as exact text, without parsing, so even a different fragment counts
    // as another address.
    return url == opened_with || url == "about:blank" || (kind == PopupKind::Pane && url == "about:srcdoc");
}

CloseDecision decide_close(std::string_view label, Workspace workspace, bool pane_window_open)
{
    // Pop-ups are decided before the workspace state is looked at, so they dock whether it is
    // broken or combined. The prefix alone counts here; the rest of the label is not checked.
    if (label.starts_with("reader-") || label.starts_with("pane-"))
        return CloseDecision::DockPopup;
    if (workspace == Workspace::Broken)
        return CloseDecision::CombinePanels;
    if (label == "main" && pane_window_open)
        return CloseDecision::CombinePanels;
    return CloseDecision::Close;
}

}
