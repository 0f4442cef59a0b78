// Filtering and grouping of workspace items in one pass, with hash maps keeping first-met order.
#include "engine/query.h"

#include "engine/catalog.h"
#include "platform/text/text_fold.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace quillon_engine {

using ampora::text::lower_case;
using ampora::text::lower_case_into;
using ampora::text::trim_white_space;

namespace {

// What the filters and grouping see of an item once its patch is laid over it.
struct View {
    // The texts are views into the item, its patch or fixed words, so a View must not outlive
    // them. A text the item lacks stays empty, which the search skips and key_on replaces with a
    // fallback label.
    std::string_view kind;
    std::string_view title;
    std::string_view body;
    std::string_view format;
    std::string_view status;
    std::string_view label;
    std::string_view group;
    bool favourite = false;
};

View view_of(const Item& item, const Patch* patch)
{
    View view;
    view.kind = kind_text(item.detail);
    // The view must point at the stored text itself. A copy, such as value_or returns, would die
    // at the end of the statement and leave the view dangling.
    view.title = patch && patch->title ? *patch->title : item.title;
    view.body = patch && patch->body ? *patch->body : item.body;
    view.favourite = patch && patch->favourite;
    if (auto* source = std::get_if<Source>(&item.detail)) {
        view.format = source->format;
        // Only a source takes a patched status; on a chat or deliverable it is ignored. A patch
        // holding an empty status still wins, and moves the source to "untracked".
        view.status = patch && patch->status ? *patch->status : source->status;
        if (source->classification) {
            view.label = source->classification->label;
            view.group = source->classification->group;
        }
    } else if (auto* deliverable = std::get_if<Deliverable>(&item.detail)) {
        view.format = deliverable->format;
    }
    return view;
}

std::string_view key_on(Axis axis, const Item& item, const View& view)
{
    switch (axis) {
    case Axis::Project:
        return item.project;
    case Axis::Kind:
        return view.kind;
    case Axis::Status:
        // The fallback is a grouping key only. The status filter compares the raw view, so
        // filtering by "untracked" finds nothing.
        return view.status.empty() ? std::string_view("untracked") : view.status;
    case Axis::Category:
        // Keeps items that cannot be classified apart from sources that have no label yet.
        if (!std::holds_alternative<Source>(item.detail))
            return "Not a source";
        return view.label.empty() ? std::string_view("Unclassified") : view.label;
    }
    return {};
}

// Lower-cases one field after another into a buffer reused across items, and stops at the first hit.
class Search {
public:
    // The needle must arrive trimmed and lower-cased, since only the fields are folded here.
    explicit Search(std::string needle)
        : m_needle(std::move(needle))
    {
    }

    bool active() const { return !m_needle.empty(); }

    bool matches(const View& view)
    {
        // Fields are searched one by one, so a phrase cannot match across the end of the title and
        // the start of the body.
        for (std::string_view field : { view.title, view.body, view.format, view.label, view.group }) {
            if (field.empty())
                continue;
            lower_case_into(field, m_folded);
            if (m_folded.find(m_needle) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    std::string m_needle;
    std::string m_folded;
};

// Identifies a branch by its group's position as well as its key, so "chat" under two groups is
// two branches.
struct BranchSlot {
    size_t group;
    std::string_view key;
    bool operator==(const BranchSlot&) const = default;
};

struct BranchSlotHash {
    size_t operator()(const BranchSlot& slot) const
    {
        return std::hash<std::string_view> {}(slot.key) ^ (slot.group * 0x9e3779b97f4a7c15ull);
    }
};

// The tree under construction. Keys are views of texts that outlive the query call (the sample
// workspace, the query's items and edits, fixed labels).
class Tree {
public:
    void place(std::string_view group_key, std::string_view branch_key, const std::string& id)
    {
        size_t group = group_at(group_key);
        // The value offered is the position a new branch would take: with two branches present, a
        // new key gets 2, while a known key keeps its old position.
        auto [slot, added]
            = m_branch_index.try_emplace(BranchSlot { group, branch_key }, m_groups[group].branches.size());
        // Fetched only after group_at, which may grow m_groups and move its elements. The maps
        // hold positions instead of pointers for the same reason.
        auto& branches = m_groups[group].branches;
        if (added)
            branches.push_back(Branch { std::string(branch_key), {} });
        branches[slot->second].ids.push_back(id);
    }

    // A group with no branches unless one of that key already exists.
    void ensure_group(std::string_view key) { group_at(key); }

    std::vector<Group> take() { return std::move(m_groups); }
    // Reordering the groups makes the positions in both maps stale, so place and ensure_group must
    // not be called afterwards.
    std::vector<Group>& groups() { return m_groups; }

private:
    size_t group_at(std::string_view key)
    {
        auto [slot, added] = m_group_index.try_emplace(key, m_groups.size());
        if (added)
            m_groups.push_back(Group { std::string(key), {} });
        return slot->second;
    }

    std::vector<Group> m_groups;
    std::unordered_map<std::string_view, size_t> m_group_index;
    std::unordered_map<BranchSlot, size_t, BranchSlotHash> m_branch_index;
};

}

// Taking the request by value keeps its items and edits alive while the tree holds views of them.
// The returned groups own copies of their keys.
std::vector<Group> query(Query request)
{
    Search search(lower_case(trim_white_space(request.search)));

    // No list means every project is open; an empty list means none is, and the result is empty.
    std::optional<std::unordered_map<std::string_view, size_t>> open_positions;
    if (request.open_projects) {
        open_positions.emplace();
        // A project listed more than once keeps the position of its last occurrence.
        for (size_t i = 0; i < request.open_projects->size(); ++i)
            (*open_positions)[(*request.open_projects)[i]] = i;
    }

    // Nesting on the grouping axis would only repeat each group's key as its single branch, so it
    // is dropped and the items go into one branch with an empty key.
    std::optional<Axis> nest = request.nest == request.group ? std::nullopt : request.nest;
    Tree tree;

    auto visit = [&](const Item& item) {
        if (open_positions && !open_positions->contains(item.project))
            return;
        auto edit = request.edits.find(item.id);
        const Patch* patch = edit == request.edits.end() ? nullptr : &edit->second;
        View view = view_of(item, patch);
        if (!request.project.empty() && item.project != request.project)
            return;
        if (!request.kind.empty() && view.kind != request.kind)
            return;
        if (!request.status.empty() && view.status != request.status)
            return;
        if (request.favourites && !view.favourite)
            return;
        if (search.active() && !search.matches(view))
            return;
        std::string_view branch_key = nest ? key_on(*nest, item, view) : std::string_view();
        tree.place(key_on(request.group, item, view), branch_key, item.id);
    };

    for (auto& item : CATALOG->items)
        visit(item);
    for (auto& item : request.local_items)
        visit(item);

    if (open_positions && request.group == Axis::Project) {
        // The project filter is left out on purpose: it narrows the list below instead. With
        // "solar" and "grid" open and project "grid", only "grid" shows.
        bool unfiltered = !search.active() && request.kind.empty() && request.status.empty() && !request.favourites;
        if (unfiltered) {
            // Every open project shows, even one without items.
            for (auto& id : *request.open_projects) {
                if (request.project.empty() || id == request.project)
                    tree.ensure_group(id);
            }
        }
        // at() finds every key, because visited items passed the open-project check and added
        // groups come from the list itself. For grid, transit, grid the positions are grid 2 and
        // transit 1, so transit comes first.
        std::stable_sort(tree.groups().begin(), tree.groups().end(),
            [&](const Group& a, const Group& b) { return open_positions->at(a.key) < open_positions->at(b.key); });
    }
    return tree.take();
}

}
