// What the listing reads of an entry's properties, looked up once for each property value that
// entries share.
#pragma once

#include "platform/json/shared_value.h"

#include <cstddef>
#include <string>
#include <unordered_map>

namespace quillon_lib::library::store {

// The members of an entry's "meta" that the listing reads: null where one is absent, or is not a
// text where a text is read.
struct EntryProperties {
    const std::string* title = nullptr;
    const std::string* format = nullptr;
    const std::string* extent = nullptr;
    const std::string* status = nullptr;
    const std::string* preview = nullptr;
    const std::string* preview_revision = nullptr;
    const ampora::json::Value* classification = nullptr;
    // The classification's "origin".
    const std::string* classification_origin = nullptr;
    const ampora::json::Value* created_at = nullptr;
};

// The member `key` of a JSON object; null for another value or where the object has none.
[[nodiscard]] const ampora::json::Value* object_member(const ampora::json::Value& object, const char* key);
// The same, only where the member is a text.
[[nodiscard]] const std::string* text_member(const ampora::json::Value& object, const char* key);

[[nodiscard]] EntryProperties properties_of(const ampora::json::Value& meta);

// The properties of each entry's "meta", looked up once for a value several entries share: a
// library of years of captures holds a few dozen of them for hundreds of thousands of entries. A
// shared value must not change while the lookups are held; an entry changes its own by copying it.
class PropertyLookups {
public:
    // Valid until the next call for a value no other entry shares.
    [[nodiscard]] const EntryProperties& of(const ampora::json::SharedValue& meta);

private:
    static constexpr size_t kept_values = 4096;
    std::unordered_map<const ampora::json::Value*, EntryProperties> m_shared;
    EntryProperties m_own;
};

}
