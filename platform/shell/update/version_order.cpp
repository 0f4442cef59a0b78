// Version precedence.
#include "platform/shell/update/version_order.h"

#include "platform/text/split.h"

#include <algorithm>
#include <vector>

namespace ampora::update {

namespace {

std::vector<std::string_view> identifiers(std::string_view text)
{
    if (text.empty())
        return {};
    return text::split(text, '.');
}

bool numeric(std::string_view identifier)
{
    return !identifier.empty()
        && std::all_of(identifier.begin(), identifier.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digit strings of any length by value.
std::strong_ordering compare_numbers(std::string_view a, std::string_view b)
{
    auto trim = [](std::string_view digits) {
        size_t first = digits.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : digits.substr(first);
    };
    auto x = trim(a);
    auto y = trim(b);
    if (auto by_length = x.size() <=> y.size(); by_length != 0)
        return by_length;
    return x.compare(y) <=> 0;
}

enum class Metadata { PreRelease, Build };

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b, Metadata kind)
{
    auto left = identifiers(a);
    auto right = identifiers(b);
    for (size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
        bool left_number = numeric(left[i]);
        bool right_number = numeric(right[i]);
        std::strong_ordering order = std::strong_ordering::equal;
        if (left_number && right_number) {
            order = compare_numbers(left[i], right[i]);
            // Build metadata may carry leading zeros: equal values then differ by written length.
            if (order == 0 && kind == Metadata::Build)
                order = left[i].size() <=> right[i].size();
        } else if (left_number != right_number) {
            order = left_number ? std::strong_ordering::less : std::strong_ordering::greater;
        } else {
            order = left[i].compare(right[i]) <=> 0;
        }
        if (order != 0)
            return order;
    }
    return left.size() <=> right.size();
}

}

std::string_view without_v(std::string_view text)
{
    while (text.starts_with('v'))
        text.remove_prefix(1);
    return text;
}

Result<SemanticVersion> parse_version(std::string_view text) { return config::parse_semantic_version(without_v(text)); }

std::strong_ordering compare(const SemanticVersion& a, const SemanticVersion& b)
{
    if (auto order = a.major <=> b.major; order != 0)
        return order;
    if (auto order = a.minor <=> b.minor; order != 0)
        return order;
    if (auto order = a.patch <=> b.patch; order != 0)
        return order;
    // A release orders after its own pre-releases.
    if (a.pre_release.empty() != b.pre_release.empty())
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (auto order = compare_identifiers(a.pre_release, b.pre_release, Metadata::PreRelease); order != 0)
        return order;
    return compare_identifiers(a.build, b.build, Metadata::Build);
}

bool same_version(const SemanticVersion& a, const SemanticVersion& b)
{
    return a.major == b.major && a.minor == b.minor && a.patch == b.patch && a.pre_release == b.pre_release
        && a.build == b.build;
}

std::string to_text(const SemanticVersion& version)
{
    std::string text
        = std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
    if (!version.pre_release.empty())
        text += "-" + version.pre_release;
    if (!version.build.empty())
        text += "+" + version.build;
    return text;
}

}
