// Looking up the members of an entry's properties that the listing reads.
#include "library/store/entry_properties.h"

namespace quillon_lib::library::store {

using ampora::json::Value;

const Value* object_member(const Value& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const std::string* text_member(const Value& object, const char* key)
{
    const Value* value = object_member(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

EntryProperties properties_of(const Value& meta)
{
    EntryProperties properties;
    if (!meta.is_object())
        return properties;
    properties.title = text_member(meta, "title");
    properties.format = text_member(meta, "format");
    properties.extent = text_member(meta, "extent");
    properties.status = text_member(meta, "status");
    properties.preview = text_member(meta, "preview");
    properties.preview_revision = text_member(meta, "previewRevision");
    properties.classification = object_member(meta, "classification");
    if (properties.classification)
        properties.classification_origin = text_member(*properties.classification, "origin");
    properties.created_at = object_member(meta, "createdAt");
    return properties;
}

const EntryProperties& PropertyLookups::of(const ampora::json::SharedValue& meta)
{
    if (meta.shared() && m_shared.size() < kept_values) {
        auto [found, fresh] = m_shared.try_emplace(&*meta);
        if (fresh)
            found->second = properties_of(*meta);
        return found->second;
    }
    if (meta.shared()) {
        if (auto found = m_shared.find(&*meta); found != m_shared.end())
            return found->second;
    }
    m_own = properties_of(*meta);
    return m_own;
}

}
