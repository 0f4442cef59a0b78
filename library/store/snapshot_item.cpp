// One listed item as a value and as text; both give the same keys in the same order.
#include "library/store/snapshot.h"

#include "library/store/snapshot_json.h"

namespace quillon_lib::library::store {

namespace json = ampora::json;
using ampora::json::Value;

// Nothing sorts the keys afterwards, so the calls themselves must stay in ascending order within
// every branch. A new key has to go in its sorted place here and in ItemText::append_json.
Value SnapshotItem::to_json() const
{
    Value item = Value::object();
    // Ten is a source's count without bodyOmitted, and the most a deliverable can have; a source
    // with bodyOmitted has eleven.
    item.get_ref<Value::object_t&>().reserve(10);
    auto put = [&](const char* key, Value value) { json::append_unique(item, key, std::move(value)); };
    put("body", body);
    if (body_omitted)
        put("bodyOmitted", true);
    if (kind == "source") {
        put("classification", classification);
        put("extent", extent);
        put("format", format);
        put("id", id);
        put("kind", "source");
        put("origin", "Local file");
        put("project", project);
        put("status", status);
    } else if (kind == "deliverable") {
        // An absent time leaves its key out altogether, unlike a source's classification, which is
        // written even when null.
        if (created_at)
            put("createdAt", *created_at);
        put("format", format);
        put("id", id);
        put("kind", "deliverable");
        if (modified_at)
            put("modifiedAt", *modified_at);
        put("project", project);
        put("sources", sources);
    } else {
        put("id", id);
        put("kind", std::string(kind));
        put("project", project);
    }
    put("title", title);
    return item;
}

// Each key literal brings its own punctuation: the body's opens the object and later ones start
// with a comma. The body must therefore come first and unconditionally, and optional members can
// drop out without leaving a stray comma.
void ItemText::append_json(std::string& out) const
{
    auto text = [&](const char* key, std::string_view value) {
        out += key;
        snapshot_json::write_string(out, value);
    };
    auto value = [&](const char* key, const Value& member) {
        out += key;
        // Sorting is skipped only when the caller vouches for the order; otherwise the text could
        // differ from that of the same item held as a SnapshotItem.
        if (values_sorted)
            snapshot_json::write_value(out, member);
        else
            snapshot_json::write_sorted_value(out, member);
    };
    text(R"({"body":)", body);
    if (body_omitted)
        out += R"(,"bodyOmitted":true)";
    if (kind == "source") {
        if (classification)
            value(R"(,"classification":)", *classification);
        else
            out += R"(,"classification":null)";
        text(R"(,"extent":)", extent);
        text(R"(,"format":)", format);
        text(R"(,"id":)", id);
        out += R"(,"kind":"source","origin":"Local file")";
        text(R"(,"project":)", project);
        text(R"(,"status":)", status);
    } else if (kind == "deliverable") {
        if (created_at)
            value(R"(,"createdAt":)", *created_at);
        text(R"(,"format":)", format);
        text(R"(,"id":)", id);
        out += R"(,"kind":"deliverable")";
        if (modified_at)
            text(R"(,"modifiedAt":)", *modified_at);
        text(R"(,"project":)", project);
        if (sources)
            value(R"(,"sources":)", *sources);
        else
            out += R"(,"sources":[])";
    } else {
        text(R"(,"id":)", id);
        text(R"(,"kind":)", kind);
        text(R"(,"project":)", project);
    }
    text(R"(,"title":)", title);
    out += '}';
}

void SnapshotItem::append_json(std::string& out) const
{
    // The views and pointers refer to this item's own members and are used only until the call
    // below returns. An empty created_at becomes a null pointer, so its key is left out, while a
    // null classification is still passed by address and written as null.
    ItemText written { .body = body,
        .body_omitted = body_omitted,
        .id = id,
        .kind = kind,
        .project = project,
        .title = title,
        .format = format,
        .classification = &classification,
        .extent = extent,
        .status = status,
        .created_at = created_at ? &*created_at : nullptr,
        .modified_at = modified_at ? std::optional<std::string_view>(*modified_at) : std::nullopt,
        .sources = &sources,
        .values_sorted = true };
    written.append_json(out);
}

}
