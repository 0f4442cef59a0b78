// Writers of the engine's records; members are inserted in their written order.
#include "engine/record_writer.h"

namespace quillon_engine {

namespace json = ampora::json;

namespace {

// Objects are built from member lists, which keep the members in the order listed.
json::Value write_classification(const Classification& classification)
{
    // These names and read_classification's keys must agree, or a written classification could not
    // be read back.
    return { { "group", classification.group }, { "label", classification.label },
        { "origin", classification.origin } };
}

template<typename T, typename Write>
json::Value write_list(const std::vector<T>& values, Write write)
{
    // Starts as an explicit array so that an empty vector is written as [] and not as null. The
    // reserve below also needs the value to hold an array already.
    json::Value out = json::Value::array();
    out.get_ref<json::Value::array_t&>().reserve(values.size());
    // Elements keep the vector's order, and `write` turns each one into a JSON value of its own.
    for (auto& value : values)
        out.push_back(write(value));
    return out;
}

// Gives plain strings the same shape as the record writers, so write_list can take either kind.
json::Value write_text(const std::string& text) { return text; }

}

json::Value write_item(const Item& item)
{
    // The five members shared by all items come first, with `kind` last among them; read_detail
    // later uses that tag to choose which members to read.
    json::Value out {
        { "id", item.id },
        { "project", item.project },
        { "title", item.title },
        { "body", item.body },
        { "kind", kind_text(item.detail) },
    };
    // Each assignment adds a new key at the end, so the order of these lines is the order in the
    // output. A chat matches neither branch and ends after `kind`.
    if (auto* source = std::get_if<Source>(&item.detail)) {
        out["format"] = source->format;
        out["status"] = source->status;
        out["origin"] = source->origin;
        // Both arms are made JSON values because the conditional needs one common type. The key is
        // written even when the source has no extent.
        out["extent"] = source->extent ? json::Value(*source->extent) : json::Value(nullptr);
        out["classification"]
            = source->classification ? write_classification(*source->classification) : json::Value(nullptr);
    } else if (auto* deliverable = std::get_if<Deliverable>(&item.detail)) {
        out["format"] = deliverable->format;
        out["sources"] = write_list(deliverable->sources, write_text);
    }
    return out;
}

json::Value write_project(const Project& project)
{
    return { { "id", project.id }, { "name", project.name }, { "color", project.color } };
}

json::Value write_citation(const Citation& citation)
{
    // The member `used_in` is written as `usedIn`, the name read_citation looks for.
    return {
        { "id", citation.id },
        { "source", citation.source },
        { "usedIn", citation.used_in },
        { "locator", citation.locator },
        { "excerpt", citation.excerpt },
    };
}

json::Value write_catalog(const Catalog& catalog)
{
    // The three lists are written even when empty, since read_catalog refuses a catalogue in which
    // one is absent.
    return {
        { "projects", write_list(catalog.projects, write_project) },
        { "items", write_list(catalog.items, write_item) },
        { "citations", write_list(catalog.citations, write_citation) },
    };
}

json::Value write_groups(const std::vector<Group>& groups)
{
    // The return type is stated because a lambda cannot deduce one from a braced list. A group
    // without branches still gets "branches": [].
    return write_list(groups, [](const Group& group) -> json::Value {
        return {
            { "key", group.key },
            { "branches",
                write_list(group.branches,
                    [](const Branch& branch) -> json::Value {
                        // Only the ids of the items are written, in the branch's order, so a
                        // reader of the tree has to look the items up elsewhere.
                        return { { "key", branch.key }, { "ids", write_list(branch.ids, write_text) } };
                    }) },
        };
    });
}

}
