// Argument kinds of the command surface.
#include "app/arguments.h"

#include <charconv>

namespace quillon_lib::commands {

namespace {

// A channel reference is this prefix followed by a decimal id, so "__CHANNEL__:7" means channel 7.
constexpr std::string_view channel_prefix = "__CHANNEL__:";

Result<Uuid> read_uuid(const json::Value& value)
{
    // The type is tested first because get_ref throws when the value is not a string.
    if (!value.is_string())
        return ampora::fail(json::invalid_type(value, "a UUID string"));
    return Uuid::parse(value.get_ref<const std::string&>());
}

Result<double> read_number(const json::Value& value)
{
    // Integers pass as well, so 3 is read as 3.0.
    if (!value.is_number())
        return ampora::fail(json::invalid_type(value, "f64"));
    return value.get<double>();
}

Result<std::array<double, 2>> read_pair(const json::Value& value)
{
    if (!value.is_array())
        return ampora::fail(json::invalid_type(value, "a tuple of size 2"));
    if (value.size() != 2)
        return ampora::fail("invalid length " + std::to_string(value.size()) + ", expected a tuple of size 2");
    // Braces evaluate left to right, so when both elements are wrong the first one's failure is
    // returned.
    return std::array<double, 2> { TRY(read_number(value[0])), TRY(read_number(value[1])) };
}

// Reads elements in order and gives up at the first bad one, so the caller gets a complete list or
// a failure. An empty array gives an empty list. T appears only in the result and has to be named
// by the caller.
template<typename T, typename Read>
Result<std::vector<T>> read_list(const json::Value& value, Read read)
{
    if (!value.is_array())
        return ampora::fail(json::invalid_type(value, "a sequence"));
    std::vector<T> out;
    out.reserve(value.size());
    for (auto& element : value)
        out.push_back(TRY(read(element)));
    return out;
}

Result<std::string> read_text(const json::Value& value)
{
    if (!value.is_string())
        return ampora::fail(json::invalid_type(value, "a string"));
    return value.get<std::string>();
}

}

// Puts the key and command in front of a reader's reason: key "id" of command "open" gives
// "invalid args `id` for command `open`: " and then the reason.
std::unexpected<ampora::Error> Arguments::fail(std::string_view key, std::string reason) const
{
    return ampora::fail("invalid args `" + std::string(key) + "` for command `" + m_command + "`: " + reason,
        ampora::ErrorKind::InvalidInput);
}

// Has three outcomes: a failure when the payload holds no map, a null pointer when the key is
// absent, and otherwise a pointer to the value. An explicit JSON null counts as found. The pointer
// leads into the payload's arguments and must not outlive them.
Result<const json::Value*> Arguments::lookup(std::string_view key) const
{
    // Bytes have no keys, so this fails even for arguments that are optional.
    if (m_payload.is_bytes()) {
        return fail(key,
            "command " + m_command + " expected a value for key " + std::string(key)
                + " but the IPC call used a bytes payload");
    }
    const json::Value& arguments = m_payload.arguments();
    if (!arguments.is_object())
        return fail(key, json::invalid_type(arguments, "a map"));
    auto it = arguments.find(std::string(key));
    if (it == arguments.end())
        return nullptr;
    return &*it;
}

// Turns an absent key into a failure. A JSON null still passes, and it is up to the reader to
// refuse it.
Result<const json::Value*> Arguments::required(std::string_view key) const
{
    const json::Value* found = TRY(lookup(key));
    if (!found)
        return fail(key, "command " + m_command + " missing required key " + std::string(key));
    return found;
}

// Decodes a required value with `read`, wrapping its reason in the argument failure text.
#define DECODE_REQUIRED(read)                       \
    const json::Value& found = *TRY(required(key)); \
    auto decoded = read(found);                     \
    if (!decoded)                                   \
        return fail(key, decoded.error().message);  \
    return std::move(decoded).value();

// Absent and null both give an empty optional, but a value of the wrong type still fails instead
// of being treated as absent. The macro expects a parameter called key and returns on every path,
// so it forms the whole method body.
#define DECODE_OPTIONAL(read)                      \
    const json::Value* found = TRY(lookup(key));   \
    if (!found || found->is_null())                \
        return std::nullopt;                       \
    auto decoded = read(*found);                   \
    if (!decoded)                                  \
        return fail(key, decoded.error().message); \
    return std::optional(std::move(decoded).value());

Result<std::string> Arguments::text(std::string_view key) const { DECODE_REQUIRED(read_text) }

Result<std::optional<std::string>> Arguments::optional_text(std::string_view key) const { DECODE_OPTIONAL(read_text) }

Result<Uuid> Arguments::uuid(std::string_view key) const
{
    DECODE_REQUIRED(read_uuid)
}

static Result<bool> read_flag(const json::Value& value)
{
    if (!value.is_boolean())
        return ampora::fail(json::invalid_type(value, "a boolean"));
    return value.get<bool>();
}

Result<bool> Arguments::flag(std::string_view key) const { DECODE_REQUIRED(read_flag) }

Result<std::optional<bool>> Arguments::optional_flag(std::string_view key) const
{
    DECODE_OPTIONAL(read_flag)
}

static Result<uint32_t> read_whole_number(const json::Value& value)
{
    // Must be tested before is_number_integer, which is true for unsigned values too.
    if (value.is_number_unsigned()) {
        auto number = value.get<uint64_t>();
        // Checked before the cast, which would wrap: 4294967295 passes, while 4294967296 would
        // become 0.
        if (number > 4294967295ull)
            return ampora::fail("invalid value: integer `" + json::write(value) + "`, expected u32");
        return static_cast<uint32_t>(number);
    }
    // Negative integers such as -1 end here with a range message; 4.5 or a string falls through to
    // the type message.
    if (value.is_number_integer())
        return ampora::fail("invalid value: integer `" + json::write(value) + "`, expected u32");
    return ampora::fail(json::invalid_type(value, "u32"));
}

Result<std::optional<uint32_t>> Arguments::optional_whole_number(
    std::string_view key) const { DECODE_OPTIONAL(read_whole_number) }

Result<std::array<double, 2>> Arguments::number_pair(std::string_view key) const { DECODE_REQUIRED(read_pair) }

Result<std::optional<std::array<double, 2>>> Arguments::optional_number_pair(
    std::string_view key) const { DECODE_OPTIONAL(read_pair) }

// Returns a copy of the value without checking its type, so a JSON null is a valid result.
Result<json::Value> Arguments::value(std::string_view key) const
{
    return *TRY(required(key));
}

Result<std::optional<json::Value>> Arguments::optional_value(std::string_view key) const
{
    const json::Value* found = TRY(lookup(key));
    // Only an absent key gives an empty optional here. An explicit null comes back as a null
    // value, so callers can tell the two apart, unlike with the other optional readers.
    if (!found)
        return std::nullopt;
    return std::optional(*found);
}

// Wraps read_list in a one-argument function, the form in which the decode macros call their
// reader.
static Result<std::vector<std::string>> read_texts(const json::Value& value)
{
    return read_list<std::string>(value, read_text);
}

static Result<std::vector<Uuid>> read_uuids(const json::Value& value) { return read_list<Uuid>(value, read_uuid); }

Result<std::vector<std::string>> Arguments::texts(std::string_view key) const { DECODE_REQUIRED(read_texts) }

Result<std::vector<Uuid>> Arguments::uuids(std::string_view key) const { DECODE_REQUIRED(read_uuids) }

Result<std::optional<std::vector<Uuid>>> Arguments::optional_uuids(std::string_view key) const
{
    DECODE_OPTIONAL(read_uuids)
}

static Result<std::map<std::string, std::string>> read_text_object(const json::Value& value)
{
    if (!value.is_object())
        return ampora::fail(json::invalid_type(value, "a map"));
    std::map<std::string, std::string> out;
    // One value that is not a string fails the whole object, and the pairs collected so far are
    // dropped.
    for (auto it = value.begin(); it != value.end(); ++it)
        out.emplace(it.key(), TRY(read_text(it.value())));
    return out;
}

Result<std::map<std::string, std::string>> Arguments::text_object(
    std::string_view key) const { DECODE_REQUIRED(read_text_object) }

Result<ampora::shell::Channel> Arguments::channel(std::string_view key) const
{
    const json::Value& found = *TRY(required(key));
    // Every malformed reference gets this same message, whichever test it fails.
    auto reject = [&] { return fail(key, json::invalid_type(found, "a channel reference")); };
    // Without a link there is nothing to build a channel on, so even a well-formed reference is
    // refused.
    if (!found.is_string() || !m_link)
        return reject();
    std::string_view text = found.get_ref<const std::string&>();
    if (!text.starts_with(channel_prefix))
        return reject();
    text.remove_prefix(channel_prefix.size());
    uint64_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // from_chars stops at the first non-digit without an error, so the end is compared as well:
    // "7x" is refused, as are a bare prefix and an id too large for 64 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return reject();
    return ampora::shell::Channel(m_link, m_page, id);
}

std::string Arguments::unknown_variant(std::string_view found, std::span<const std::string_view> names)
{
    return json::unknown_variant(found, names);
}

}
