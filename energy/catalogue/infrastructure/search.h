// Searching the visible inventory: the search text, the match rule and pages of result rows.
#pragma once

#include "energy/catalogue/infrastructure/revisions.h"
#include "platform/json/json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::library::infrastructure {

inline constexpr size_t search_page_size = 25;

// id, country, name, kind, technology, source, status and the text details "nation" and
// "projectPhase", joined by single spaces and lower-cased; written into `out`.
void search_text_into(const Asset& asset, std::string& out);

// Whether every term (lower-cased, without white space) occurs in the record's search text.
[[nodiscard]] bool matches(const Asset& asset, const std::vector<std::string>& terms);

// {"records": [rows from `offset`, at most 25], "total": matches} over the catalogue.
[[nodiscard]] ampora::json::Value search(
    const Revisions& revisions, const SourceSwitches& switches, const std::vector<std::string>& terms, uint64_t offset);

}
