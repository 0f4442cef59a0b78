// The inventory search: one pass over the catalogue's references, rows built only for the page.
#include "energy/catalogue/infrastructure/search.h"

#include "platform/text/text_fold.h"

#include <algorithm>

namespace quillon_lib::library::infrastructure {

namespace json = ampora::json;

namespace {

// Filters the catalogue that the switches leave visible, matching each asset's lower-cased text
// against the given terms. Counting continues after the page is full, so the total covers all
// matches. The single-asset check and the paged search share one text builder and one term test,
// so they cannot disagree about a record. Terms are compared as given, so callers must lower-case
// them first.
std::string_view text_detail(const Asset& asset, const std::string& key)
{
    if (!asset.details)
        return {};
    auto found = asset.details->find(key);
    // A detail that is not a string counts as absent: a phase stored as the number 3 is not
    // searchable.
    if (found == asset.details->end() || !found->second.is_string())
        return {};
    // The view points into the asset, so the asset must outlive it.
    return found->second.get_ref<const std::string&>();
}

bool holds_every_term(const std::string& text, const std::vector<std::string>& terms)
{
    // Plain substring test: a term may match inside a longer word, and an empty list passes.
    return std::ranges::all_of(terms, [&](const std::string& term) { return text.find(term) != std::string::npos; });
}

json::Value result_row(const Asset& asset, const Revisions& revisions)
{
    json::Value row = json::Value::object();
    row["asset"] = asset_value(asset);
    // Takes the first accepted change in list order, so later accepted edits do not alter which
    // original is shown.
    auto first = std::ranges::find_if(revisions.changes,
        [&](const Change& change) { return change.state == state_accepted && change.asset.id == asset.id; });
    if (first != revisions.changes.end()) {
        row["locallyEdited"] = true;
        row["originalAsset"] = first->before ? asset_value(*first->before) : json::Value(nullptr);
    }
    row["revision"] = revisions.revision(asset.id);
    return json::sorted(row);
}

}

void search_text_into(const Asset& asset, std::string& out)
{
    static const std::string nation = "nation";
    static const std::string phase = "projectPhase";
    const std::string_view parts[] = { asset.id, asset.country, asset.name, asset.kind, asset.technology, asset.source,
        asset.status, text_detail(asset, nation), text_detail(asset, phase) };
    std::string joined(parts[0]);
    // Empty parts still get their separator, so a missing last part leaves a trailing space.
    for (size_t i = 1; i < std::size(parts); ++i) {
        joined += ' ';
        joined += parts[i];
    }
    ampora::text::lower_case_into(joined, out);
}

bool matches(const Asset& asset, const std::vector<std::string>& terms)
{
    if (terms.empty())
        return true;
    std::string text;
    search_text_into(asset, text);
    return holds_every_term(text, terms);
}

json::Value search(
    const Revisions& revisions, const SourceSwitches& switches, const std::vector<std::string>& terms, uint64_t offset)
{
    Catalogue catalogue = revisions.catalogue(switches);
    json::Value records = json::Value::array();
    uint64_t total = 0;
    std::string text;
    for (const auto& [id, asset] : catalogue) {
        if (!terms.empty()) {
            search_text_into(asset.get(), text);
            if (!holds_every_term(text, terms))
                continue;
        }
        // Comparing first keeps the unsigned subtraction from wrapping; offset 25 takes matches 25
        // to 49.
        if (total >= offset && total - offset < search_page_size)
            records.push_back(result_row(asset.get(), revisions));
        ++total;
    }
    json::Value reply = json::Value::object();
    reply["records"] = std::move(records);
    reply["total"] = total;
    return reply;
}

}
