// Writing a listing's "paths" and "revisions" from the last listing text in its merged order.
#include "library/store/listing_order.h"

#include <algorithm>

namespace quillon_lib::library::store {

namespace {

// Above this share of changed projects a merge of all of them costs no more.
constexpr size_t most_changed_of_each = 2;

// Members written into one section: the kept ones that follow one another in the last text are
// copied in one go.
class SectionWriter {
public:
    SectionWriter(std::string_view last, std::string& to)
        : m_last(last)
        , m_to(to)
        , m_start(to.size())
    {
    }

    // The kept member at `at` in the last text, after the one written before it.
    void keep(size_t at, size_t size)
    {
        if (m_end == none)
            m_begin = at;
        m_end = at + size;
    }
    void write(std::string_view member)
    {
        flush();
        separate();
        m_to += member;
    }
    // Ends the run of kept members: the next one does not follow this one in the last text.
    void flush()
    {
        if (m_end == none)
            return;
        separate();
        m_to.append(m_last.data() + m_begin, m_end - m_begin);
        m_end = none;
    }

private:
    static constexpr size_t none = SIZE_MAX;

    void separate()
    {
        if (m_to.size() > m_start)
            m_to += ',';
    }

    std::string_view m_last;
    std::string& m_to;
    size_t m_start;
    size_t m_begin = 0;
    size_t m_end = none;
};

// The raw key of a member whose key is written plain.
std::string_view key_of(std::string_view member)
{
    size_t end = member.find('"', 1);
    return member.substr(1, end == std::string_view::npos ? 0 : end - 1);
}

// Whether a section of `sizes` members begins at `at` in `last`, between its braces.
bool section_fits(std::string_view last, size_t at, const std::vector<uint32_t>& sizes)
{
    size_t end = at;
    for (uint32_t size : sizes)
        end += size + 1;
    size_t closing = sizes.empty() ? at : end - 1;
    return at > 0 && closing < last.size() && last[at - 1] == '{' && last[closing] == '}';
}

// Whether `order` is one of these projects' sections, those not changed as they were.
bool order_fits(std::string_view last, const std::vector<const ProjectText*>& projects,
    const std::vector<char>& changed, const MergedOrder& order)
{
    const size_t count = order.projects.size();
    if (!order.known() || order.path_sizes.size() != count || order.revision_sizes.size() != count
        || changed.size() != projects.size())
        return false;
    size_t changed_count = std::ranges::count_if(changed, [](char c) { return c != 0; });
    if (changed_count * most_changed_of_each > projects.size())
        return false;
    std::vector<size_t> members(projects.size(), 0);
    for (uint32_t project : order.projects) {
        if (project >= projects.size())
            return false;
        ++members[project];
    }
    for (size_t m = 0; m < projects.size(); ++m) {
        const ProjectText& project = *projects[m];
        if (project.revisions.size() != project.paths.size())
            return false;
        if (!changed[m] && (members[m] != project.paths.size() || !project.paths.plain_keys()))
            return false;
    }
    return section_fits(last, order.paths_at, order.path_sizes)
        && section_fits(last, order.revisions_at, order.revision_sizes);
}

// The paths of the unchanged projects from `last` and of the changed ones from their pieces,
// merged by key; false when two members have the same key.
bool write_paths(std::string_view last, const std::vector<const ProjectText*>& projects,
    const std::vector<char>& changed, MergedOrder& order, KeptSections& out)
{
    struct Cursor {
        std::string_view key;
        uint32_t project;
        size_t at;
    };
    std::vector<Cursor> heap;
    size_t fresh = 0;
    for (uint32_t m = 0; m < projects.size(); ++m) {
        if (changed[m] && projects[m]->paths.size() > 0) {
            heap.push_back({ projects[m]->paths.key(0), m, 0 });
            fresh += projects[m]->paths.size();
        }
    }
    auto later = [](const Cursor& a, const Cursor& b) { return a.key > b.key; };
    std::make_heap(heap.begin(), heap.end(), later);
    out.projects.reserve(order.projects.size() + fresh);
    out.path_sizes.reserve(order.projects.size() + fresh);

    SectionWriter writer(last, order.scratch);
    bool wrote_fresh = false;
    std::string_view last_fresh;
    // The changed projects' next member; false on a key written before.
    auto write_fresh = [&] {
        std::pop_heap(heap.begin(), heap.end(), later);
        Cursor& next = heap.back();
        if (wrote_fresh && next.key == last_fresh)
            return false;
        wrote_fresh = true;
        last_fresh = next.key;
        const KeyedMembers& paths = projects[next.project]->paths;
        std::string_view member = paths.member(next.at);
        writer.write(member);
        out.projects.push_back(next.project);
        out.path_sizes.push_back(uint32_t(member.size()));
        if (++next.at < paths.size()) {
            next.key = paths.key(next.at);
            std::push_heap(heap.begin(), heap.end(), later);
        } else {
            heap.pop_back();
        }
        return true;
    };

    size_t read = order.paths_at;
    for (size_t j = 0; j < order.projects.size(); ++j) {
        const uint32_t m = order.projects[j];
        const uint32_t size = order.path_sizes[j];
        if (changed[m]) {
            writer.flush();
            read += size + 1;
            continue;
        }
        if (!heap.empty()) {
            std::string_view key = key_of(last.substr(read, size));
            while (!heap.empty() && heap.front().key <= key) {
                if (heap.front().key == key || !write_fresh())
                    return false;
            }
        }
        writer.keep(read, size);
        out.projects.push_back(m);
        out.path_sizes.push_back(size);
        read += size + 1;
    }
    writer.flush();
    while (!heap.empty()) {
        if (!write_fresh())
            return false;
    }
    return true;
}

// The revisions in the new order of the paths, which have the same ids: the unchanged projects'
// from `last` in its order, the changed ones' from their pieces. False when a changed project's
// revisions are not in the order of its paths.
bool write_revisions(std::string_view last, const std::vector<const ProjectText*>& projects,
    const std::vector<char>& changed, MergedOrder& order, KeptSections& out)
{
    out.revision_sizes.reserve(out.projects.size());
    SectionWriter writer(last, order.scratch);
    std::vector<size_t> next(projects.size(), 0);
    size_t read = order.revisions_at;
    size_t j = 0;
    for (uint32_t m : out.projects) {
        if (changed[m]) {
            const ProjectText& project = *projects[m];
            size_t at = next[m]++;
            if (project.revisions.key(at) != project.paths.key(at))
                return false;
            std::string_view member = project.revisions.member(at);
            writer.write(member);
            out.revision_sizes.push_back(uint32_t(member.size()));
            continue;
        }
        // The last text's revisions of changed projects are passed over.
        for (; changed[order.projects[j]]; ++j) {
            writer.flush();
            read += order.revision_sizes[j] + 1;
        }
        const uint32_t size = order.revision_sizes[j++];
        writer.keep(read, size);
        out.revision_sizes.push_back(size);
        read += size + 1;
    }
    writer.flush();
    return true;
}

}

KeptSplice write_in_kept_order(std::string_view last, const std::vector<const ProjectText*>& projects,
    const std::vector<char>& changed, MergedOrder& order, KeptSections& out)
{
    if (!order_fits(last, projects, changed, order))
        return KeptSplice::DoesNotFit;
    size_t room = 0;
    for (uint32_t size : order.path_sizes)
        room += size + 1;
    for (uint32_t size : order.revision_sizes)
        room += size + 1;
    for (size_t m = 0; m < projects.size(); ++m) {
        if (changed[m])
            room += projects[m]->paths.text_size() + projects[m]->revisions.text_size() + 2;
    }
    order.scratch.clear();
    order.scratch.reserve(room);
    if (!write_paths(last, projects, changed, order, out))
        return KeptSplice::Duplicate;
    out.paths_size = order.scratch.size();
    if (!write_revisions(last, projects, changed, order, out))
        return KeptSplice::DoesNotFit;
    out.written = true;
    return KeptSplice::Written;
}

}
