// Reading a project index a member at a time: a large index is never held as one JSON document
// beside the records made from it, and item properties written alike are kept once.
#pragma once

#include "library/store/index.h"
#include "platform/json/member_scan.h"

#include <memory>
#include <optional>
#include <string_view>

namespace quillon_lib::library::store {

// The index `text` holds, or nothing when it is not one this read accepts; the whole text is then
// to be read as one document, which names what is wrong with it.
[[nodiscard]] std::optional<Index> read_index_by_member(std::string_view text);

// The entry whose members `scan` splits, the scan then ending where the entry does; nothing when
// the entry is not whole or not valid.
[[nodiscard]] std::optional<Entry> read_entry_by_member(ampora::json::MemberScan& scan);

// The entries of an index read from objects of a few entries each, in the order they are written,
// every item's properties shared across all of them as one read shares them.
class EntriesByMember {
public:
    EntriesByMember();
    ~EntriesByMember();
    EntriesByMember(const EntriesByMember&) = delete;
    EntriesByMember& operator=(const EntriesByMember&) = delete;

    // Adds the entries of the object `object` holds; answers how many, or nothing when it is not
    // whole, not valid or repeats an id already read.
    [[nodiscard]] std::optional<size_t> add(std::string_view object);
    [[nodiscard]] Entries take() && { return std::move(m_entries); }

private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
    Entries m_entries;
};

}
