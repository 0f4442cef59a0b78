// Reading a project index a member at a time: a large index is never held as one JSON document
// beside the records made from it, and item properties written alike are kept once.
#pragma once

#include "library/store/index.h"
#include "platform/json/member_scan.h"

#include <optional>
#include <string_view>

namespace quillon_lib::library::store {

// The index `text` holds, or nothing when it is not one this read accepts; the whole text is then
// to be read as one document, which names what is wrong with it.
[[nodiscard]] std::optional<Index> read_index_by_member(std::string_view text);

// The entry whose members `scan` splits, the scan then ending where the entry does; nothing when
// the entry is not whole or not valid.
[[nodiscard]] std::optional<Entry> read_entry_by_member(ampora::json::MemberScan& scan);

}
