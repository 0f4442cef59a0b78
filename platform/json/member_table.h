// Writing a record's members from one table in either key order: the order they are listed in, or
// ascending byte order, so one list of members serves a page's form and a sorted one.
#pragma once

#include "platform/json/text_writer.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace ampora::json {

template<typename Record>
struct Member {
    std::string_view name;
    // Writes the member's value; nested records follow the order given.
    void (*write)(TextWriter& out, const Record& record, KeyOrder order);
    // Whether the record has the member at all; none means always.
    bool (*present)(const Record& record) = nullptr;
};

template<typename Record, size_t Count>
class MemberTable {
public:
    constexpr explicit MemberTable(std::array<Member<Record>, Count> members)
        : m_members(members)
    {
        for (size_t i = 0; i < Count; ++i)
            m_by_name[i] = i;
        // Insertion sort: it runs while compiling, over a handful of members.
        for (size_t i = 1; i < Count; ++i) {
            for (size_t j = i; j > 0 && m_members[m_by_name[j]].name < m_members[m_by_name[j - 1]].name; --j)
                std::swap(m_by_name[j], m_by_name[j - 1]);
        }
    }

    void write(TextWriter& out, const Record& record, KeyOrder order) const
    {
        out.begin_object();
        for (size_t i = 0; i < Count; ++i) {
            const Member<Record>& member = m_members[order == KeyOrder::ByName ? m_by_name[i] : i];
            if (member.present && !member.present(record))
                continue;
            out.key(member.name);
            member.write(out, record, order);
        }
        out.end_object();
    }

private:
    std::array<Member<Record>, Count> m_members;
    std::array<size_t, Count> m_by_name {};
};

}
