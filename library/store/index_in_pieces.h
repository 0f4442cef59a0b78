// Reading a project index as its file is read, a few entries at a time, so that the text of an index
// of years of captures is never held whole: for a read that comes while other large texts are held.
#pragma once

#include "library/store/index.h"
#include "library/store/index_by_member.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::library::store {

// About how much of the entries' text is read at once.
inline constexpr size_t index_batch_bytes = size_t(1) << 20;

class IndexInPieces {
public:
    explicit IndexInPieces(size_t batch_bytes = index_batch_bytes)
        : m_batch_bytes(batch_bytes)
    {
    }

    // The next bytes of the text, split anywhere.
    void feed(std::string_view piece);
    // The index the whole text held, or nothing when it is not one this read accepts: the text is
    // then to be read whole, which names what is wrong with it.
    [[nodiscard]] std::optional<Index> finish() &&;

private:
    enum class Part { Head, Entries, Tail, Refused };

    // One character of the members around the entries.
    void step(char c);
    // The entries' text from `at` up to the next comma or brace at their own level; answers where
    // the piece then stands.
    size_t feed_entries(std::string_view piece, size_t at);
    void follow_string(char c);
    void follow_depth(char c);
    // The entries gathered since the last batch, read now when they are enough or the `last`.
    void add_entries(bool last);

    size_t m_batch_bytes;
    Part m_part = Part::Head;
    // Where the text stands: inside a string (after a backslash), and how deep.
    bool m_in_string = false;
    bool m_escaped = false;
    size_t m_depth = 0;
    // The last string read at the top level, and whether a colon followed it there.
    std::string m_last_key;
    bool m_key_given = false;
    std::string m_head;
    // The entries gathered for the next batch, after the brace that opens its object.
    std::string m_entries = "{";
    std::string m_tail;
    // A batch was read, and a comma ended it.
    bool m_separated = false;
    EntriesByMember m_read;
};

}
