// Reading a stored capture file's identity.
#include "energy/snapshot/saved_identity.h"

#include "platform/json/record_reader.h"
#include "platform/time/utc.h"

#include <iterator>

namespace quillon_lib::energy_snapshot {

namespace json = ampora::json;
namespace record = ampora::json::record;

namespace {

constexpr size_t identity_depth_limit = 128;

record::Read<std::chrono::system_clock::time_point> read_captured_at(const json::Value& value)
{
    std::string text = TRY(record::text(value, {}));
    // RFC 3339 lets a space stand for the "T".
    if (text.size() > 10 && text[10] == ' ')
        text[10] = 'T';
    auto moment = ampora::utc::parse_rfc3339(text);
    if (!moment)
        return record::fail(moment.error().message, {});
    return *moment;
}

record::Read<std::string> read_country_code(const json::Value& value)
{
    std::string code;
    TRY(record::fields(value, "struct CountryCode", { "code" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "code")
                code = TRY(record::text(member, {}));
            return {};
        }));
    return code;
}

record::Read<SavedIdentity> read_identity_value(const json::Value& value, const record::Path&)
{
    SavedIdentity identity;
    TRY(record::fields(value, "struct SavedIdentity", { "capturedAt" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "capturedAt") {
                identity.capturedAt = TRY(read_captured_at(member));
            } else if (key == "requestedDay") {
                identity.requestedDay = TRY(record::optional_text(member, {}));
            } else if (key == "country") {
                if (member.is_null())
                    identity.country.reset();
                else
                    identity.country = TRY(read_country_code(member));
            }
            return {};
        }));
    return identity;
}

}

ampora::Result<SavedIdentity> read_saved_identity(std::string_view text)
{
    return record::parse_document<SavedIdentity>(text, identity_depth_limit, read_identity_value);
}

ampora::Result<SavedIdentity> read_saved_identity(std::istream& file)
{
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return ampora::fail("Could not read the capture file.");
    return read_saved_identity(text);
}

}
