// Reading semantic versions and answering questions about the program's configuration.
#include "platform/config/app_config.h"

#include <charconv>

namespace ampora::config {

namespace {

// Reads one of the three numbers; `whole` serves only the error message. "0" passes, while an
// empty part and "01" are refused.
Result<uint64_t> version_number(std::string_view part, std::string_view whole)
{
    uint64_t value = 0;
    if (part.empty() || (part.size() > 1 && part[0] == '0'))
        return fail("unexpected character in version \"" + std::string(whole) + "\"");
    // from_chars stops at the first character that is not a digit and still reports success, so
    // the end has to be checked too. A number too large for 64 bits comes back as an error.
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size())
        return fail("unexpected character in version \"" + std::string(whole) + "\"");
    return value;
}

// Build metadata may hold a numeric identifier such as "007"; a pre-release may not.
enum class LeadingZeros { Allowed, Refused };

// Dot-separated identifiers of [0-9A-Za-z-]; numeric ones of a pre-release may not start with 0.
bool valid_identifiers(std::string_view text, LeadingZeros zeros)
{
    if (text.empty())
        return false;
    size_t start = 0;
    // "beta.1" is taken as "beta" and then "1". After a trailing dot, as in "beta.", the next
    // identifier is empty and the text is refused.
    while (true) {
        size_t dot = text.find('.', start);
        std::string_view identifier
            = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (identifier.empty())
            return false;
        bool numeric = true;
        for (char c : identifier) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
                return false;
            // One letter or hyphen makes the identifier non-numeric, so "0a" is allowed even where
            // leading zeros are refused.
            numeric = numeric && c >= '0' && c <= '9';
        }
        if (numeric && identifier.size() > 1 && identifier[0] == '0' && zeros == LeadingZeros::Refused)
            return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

}

// Takes the text apart from its end: build metadata, then pre-release, then the three numbers.
// "1.20.3-beta.1+build.5" loses "build.5", then "beta.1", and leaves "1.20.3".
Result<SemanticVersion> parse_semantic_version(std::string_view text)
{
    SemanticVersion version;
    std::string_view rest = text;
    // The plus has to be looked for before the hyphen, because build metadata may contain hyphens:
    // "1.0.0+a-b" has no pre-release.
    auto plus = rest.find('+');
    if (plus != std::string_view::npos) {
        version.build = std::string(rest.substr(plus + 1));
        if (!valid_identifiers(version.build, LeadingZeros::Allowed))
            return fail("invalid build metadata in version \"" + std::string(text) + "\"");
        rest = rest.substr(0, plus);
    }
    // The first hyphen splits, so later ones stay in the pre-release: "1.0.0-x-y" gives "x-y".
    auto dash = rest.find('-');
    if (dash != std::string_view::npos) {
        version.pre_release = std::string(rest.substr(dash + 1));
        if (!valid_identifiers(version.pre_release, LeadingZeros::Refused))
            return fail("invalid pre-release in version \"" + std::string(text) + "\"");
        rest = rest.substr(0, dash);
    }
    auto first = rest.find('.');
    auto second = first == std::string_view::npos ? first : rest.find('.', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos)
        return fail("version \"" + std::string(text) + "\" is not of the form major.minor.patch");
    version.major = TRY(version_number(rest.substr(0, first), text));
    version.minor = TRY(version_number(rest.substr(first + 1, second - first - 1), text));
    version.patch = TRY(version_number(rest.substr(second + 1), text));
    return version;
}

// The pointer refers to an element of `windows`, so it is valid only while that vector is
// unchanged. No match gives null.
const WindowEntry* AppConfig::window(std::string_view label) const
{
    for (auto& entry : windows) {
        if (entry.label == label)
            return &entry;
    }
    return nullptr;
}

// Module and command must match within the same entry, exactly and with case. An empty list
// permits nothing.
bool AppConfig::permits(std::string_view window, std::string_view module, std::string_view command) const
{
    if (window != permitted_window)
        return false;
    for (auto& permission : permissions) {
        if (permission.module == module && permission.command == command)
            return true;
    }
    return false;
}

bool AppConfig::may_open_url(std::string_view url) const
{
    for (auto& scope : open_url_scopes) {
        // Every scope is a literal prefix followed by "*".
        std::string_view prefix = std::string_view(scope).substr(0, scope.size() - 1);
        // The address must be longer than the prefix: under a scope "tel:*", "tel:1" may be opened
        // and a bare "tel:" may not. The comparison is case-sensitive.
        if (url.size() > prefix.size() && url.substr(0, prefix.size()) == prefix)
            return true;
    }
    return false;
}

json::Value AppConfig::updater_json() const
{
    json::Value value = json::Value::object();
    value["endpoints"] = updater.endpoints;
    value["pubkey"] = updater.pubkey;
    value["requireSignedVersion"] = updater.require_signed_version;
    return value;
}

}
