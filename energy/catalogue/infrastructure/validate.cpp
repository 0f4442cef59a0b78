// The rules every proposed inventory record must pass, checked in a fixed order.
#include "energy/catalogue/infrastructure/asset.h"
#include "platform/text/text_fold.h"
#include "platform/text/utf8.h"
#include "platform/url/url.h"

#include <cmath>

namespace quillon_lib::library::infrastructure {

namespace {

// Checks a proposed record from its plain text fields through details, kind, capacity and
// coordinates to the source URL, and returns the first failure. A record with several faults
// therefore reports only the earliest, and reordering the checks changes which message appears.
// Text limits count bytes, so accented letters use up more than one.
constexpr size_t max_text_bytes = 500;
constexpr size_t max_details = 32;
constexpr size_t max_detail_key = 64;

// Below U+0020 and U+007F to U+009F, wherever they sit.
bool has_control_character(std::string_view text)
{
    size_t position = 0;
    while (position < text.size()) {
        // Decoding is needed because UTF-8 continuation bytes overlap the forbidden range: É is C3
        // 89, and a byte test would reject it. The loop relies on this call advancing the
        // position.
        std::optional<char32_t> point = ampora::utf8::next(text, position);
        if (point && (*point < 0x20 || (*point >= 0x7f && *point <= 0x9f)))
            return true;
    }
    return false;
}

bool short_text(std::string_view text) { return text.size() <= max_text_bytes && !has_control_character(text); }

// Trimming only tests for blankness; the length limit applies to the untrimmed text.
bool required_text(std::string_view text) { return !ampora::text::trim_white_space(text).empty() && short_text(text); }

bool capital_country(std::string_view country)
{
    // Checks shape only, so "ZZ" passes.
    return country.size() == 2 && std::ranges::all_of(country, [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool detail_key(std::string_view key)
{
    // The cast matters because isalnum is undefined for negative char values.
    return !key.empty() && key.size() <= max_detail_key
        && std::ranges::all_of(key, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool detail_value(const ampora::json::Value& value)
{
    if (value.is_boolean() || value.is_number())
        return true;
    // Null, arrays and objects are refused.
    if (!value.is_string())
        return false;
    const auto& text = value.get_ref<const std::string&>();
    return !text.empty() && short_text(text);
}

}

ampora::Result<void> Asset::validate() const
{
    for (const std::string* text : { &id, &name, &technology, &source, &vintage, &status }) {
        if (!required_text(*text))
            return ampora::fail("Supply the asset ID, location, name, technology, status, source and source vintage.");
    }
    if (!capital_country(country))
        return ampora::fail("Supply the asset ID, location, name, technology, status, source and source vintage.");
    if (details) {
        // Exactly 32 entries pass and 33 fail; an empty map passes.
        bool fits = details->size() <= max_details && std::ranges::all_of(*details, [](const auto& entry) {
            return detail_key(entry.first) && detail_value(entry.second);
        });
        if (!fits)
            return ampora::fail("Use short text, numbers or booleans for source details.");
    }
    // This lookup also serves as the check on kind, and must precede the capacity test, which
    // dereferences the unit.
    std::optional<std::string_view> unit = kind_unit(kind);
    if (!unit)
        return ampora::fail("Unknown asset type.");
    // Zero is accepted; infinities and NaN are not.
    if (capacity && (capacity->unit != *unit || !std::isfinite(capacity->value) || capacity->value < 0))
        return ampora::fail("Use " + std::string(*unit) + " for this asset type, or omit its capacity.");
    // Written so that NaN fails too.
    if (!(std::abs(coordinates[0]) <= 180) || !(std::abs(coordinates[1]) <= 90))
        return ampora::fail("Invalid longitude or latitude.");
    // A parse failure returns at once with the parser's own error.
    ampora::url::Url url = TRY(ampora::url::parse(sourceUrl));
    bool web = url.scheme == "http" || url.scheme == "https";
    if (!web || !url.host || !url.username.empty() || !url.password.empty())
        return ampora::fail("Supply a public source URL.");
    return {};
}

}
