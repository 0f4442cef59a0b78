/*
 * Feeds small JSON payloads to decoders of Arguments and compares the outcome with the exact
 * expected text. A row of the main table names a kind and a body: decode() parses the body, wraps
 * it in an Arguments and hands that to the kind's lambda, where shown() flattens value or failure
 * into one string. Success and failure rows can therefore share one comparison. Separate tests
 * cover a payload of raw bytes, the wording of unknown variants, and channel references, which are
 * given a page link.
 */
#include "app/arguments.h"

#include <gtest/gtest.h>

using namespace quillon_lib::commands;
using ampora::shell::Bytes;
using ampora::shell::InvokeBody;

namespace {

// Two values give the "`a` or `b`" wording in the table; lists of one and three names have their
// own test.
enum class Harness { Claude, Codex };
constexpr Variant<Harness> harnesses[] = { { "claude", Harness::Claude }, { "codex", Harness::Codex } };

// Decodes `key` of `arguments` as one kind and answers the value as JSON, or the error text.
using Decode = std::function<std::string(const Arguments&)>;

// Callers spell out T, because a lambda cannot be deduced as the std::function parameter.
template<typename T>
std::string shown(const ampora::Result<T>& result, std::function<json::Value(const T&)> as_json)
{
    // JSON text cannot begin with a bare `e`, so this prefix keeps failures apart from written
    // values.
    if (!result)
        return "error: " + result.error().message;
    // Strings come out with their JSON quotes, which is why expected texts are raw literals such
    // as R"("a b")".
    return json::write(as_json(*result));
}

// The decoders below read the fixed key `k`, so a row's body has to use that key to be seen.
struct Kind {
    const char* name;
    Decode decode;
};

// Found by name, so the order is free; with two equal names the first would win.
const Kind kinds[] = {
    { "text",
        [](const Arguments& a) { return shown<std::string>(a.text("k"), [](auto& v) { return json::Value(v); }); } },
    { "optional text",
        [](const Arguments& a) {
            // A missing key and a null both arrive here as an empty optional and show the same
            // marker.
            return shown<std::optional<std::string>>(
                a.optional_text("k"), [](auto& v) { return v ? json::Value(*v) : json::Value("<absent>"); });
        } },
    { "uuid",
        [](const Arguments& a) {
            // Prints the hyphenated lower-case form, so the row with 32 upper-case digits also
            // shows that the spelling is normalised.
            return shown<ampora::Uuid>(a.uuid("k"), [](auto& v) { return json::Value(v.to_string()); });
        } },
    { "flag", [](const Arguments& a) { return shown<bool>(a.flag("k"), [](auto& v) { return json::Value(v); }); } },
    { "optional flag",
        [](const Arguments& a) {
            return shown<std::optional<bool>>(
                a.optional_flag("k"), [](auto& v) { return v ? json::Value(*v) : json::Value("<absent>"); });
        } },
    { "whole number",
        [](const Arguments& a) {
            return shown<std::optional<uint32_t>>(
                a.optional_whole_number("k"), [](auto& v) { return v ? json::Value(*v) : json::Value("<absent>"); });
        } },
    { "number pair",
        [](const Arguments& a) {
            // The elements are doubles, so an integer 1 in the body is written back as 1.0.
            return shown<std::array<double, 2>>(a.number_pair("k"), [](auto& v) {
                return json::Value::array({ v[0], v[1] });
            });
        } },
    { "optional number pair",
        [](const Arguments& a) {
            return shown<std::optional<std::array<double, 2>>>(a.optional_number_pair("k"), [](auto& v) {
                return v ? json::Value::array({ (*v)[0], (*v)[1] }) : json::Value("<absent>");
            });
        } },
    { "value", [](const Arguments& a) { return shown<json::Value>(a.value("k"), [](auto& v) { return v; }); } },
    { "optional value",
        [](const Arguments& a) {
            // The marker is a string and not null, since null is a real value for this kind: `{}`
            // shows the marker, `{"k":null}` shows null.
            return shown<std::optional<json::Value>>(
                a.optional_value("k"), [](auto& v) { return v ? *v : json::Value("<absent>"); });
        } },
    { "texts",
        [](const Arguments& a) {
            return shown<std::vector<std::string>>(a.texts("k"), [](auto& v) { return json::Value(v); });
        } },
    { "uuids",
        [](const Arguments& a) {
            // Built by hand because a Uuid reaches JSON through its text form.
            return shown<std::vector<ampora::Uuid>>(a.uuids("k"), [](auto& v) {
                json::Value out = json::Value::array();
                for (auto& u : v)
                    out.push_back(u.to_string());
                return out;
            });
        } },
    { "text object",
        [](const Arguments& a) {
            // std::map walks its keys in order, so a body with `b` before `a` is expected back as
            // `a` then `b`. The "value" row, by contrast, keeps the order of the body.
            return shown<std::map<std::string, std::string>>(a.text_object("k"), [](auto& v) {
                json::Value out = json::Value::object();
                for (auto& [key, value] : v)
                    out[key] = value;
                return out;
            });
        } },
    { "choice",
        [](const Arguments& a) {
            // The enumeration is named explicitly because an array argument does not deduce the
            // span's element type.
            return shown<Harness>(a.choice<Harness>("k", harnesses),
                [](auto& v) { return json::Value(v == Harness::Claude ? "claude" : "codex"); });
        } },
};

// The reference points into the static table and stays valid after the call.
const Kind& kind(std::string_view name)
{
    for (auto& k : kinds) {
        if (name == k.name)
            return k;
    }
    // A misspelt kind in a row throws out of the test instead of passing unnoticed.
    throw std::logic_error("no such kind");
}

std::string decode(std::string_view kind_name, const char* body)
{
    // Arguments keeps a reference to the payload, so this local must be declared first and outlive
    // it.
    InvokeBody payload;
    // The parse result is dereferenced without a check, so a row's body must be valid JSON.
    payload.body = *json::read(body);
    // The name `cmd` reappears in the expected failure texts; link and page keep their defaults,
    // as no kind here decodes a channel.
    Arguments arguments("cmd", payload);
    return kind(kind_name).decode(arguments);
}

// Shared by the kinds that insist on a present key; optional kinds give the marker for `{}`
// instead.
constexpr const char* missing = "error: invalid args `k` for command `cmd`: command cmd missing required key k";
// The normalised form expected from the upper-case, unhyphenated input.
constexpr const char* uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

}

TEST(Arguments, KindsAgainstMissingNullWrongTypeAndValid)
{
    struct Case {
        const char* kind;
        const char* body;
        std::string expected;
    };
    // The rows sit on the edges of each rule. For whole numbers, 4294967295 is the largest
    // accepted and 4294967296 is an invalid value, as is -1, while 2.5 is an invalid type. An
    // empty string is a present text, not an absent one. For a list or pair with a bad element,
    // the reason describes that element and not the container.
    const Case cases[] = {
        { "text", "{}", missing },
        { "text", R"({"k":null})", "error: invalid args `k` for command `cmd`: invalid type: null, expected a string" },
        { "text", R"({"k":5})",
            "error: invalid args `k` for command `cmd`: invalid type: integer `5`, expected a string" },
        { "text", R"({"k":"a b"})", R"("a b")" },
        { "optional text", "{}", R"("<absent>")" },
        { "optional text", R"({"k":null})", R"("<absent>")" },
        { "optional text", R"({"k":true})",
            "error: invalid args `k` for command `cmd`: invalid type: boolean `true`, expected a string" },
        { "optional text", R"({"k":""})", R"("")" },
        { "uuid", "{}", missing },
        { "uuid", R"({"k":null})",
            "error: invalid args `k` for command `cmd`: invalid type: null, expected a UUID string" },
        { "uuid", R"({"k":"nope"})",
            "error: invalid args `k` for command `cmd`: invalid length: expected 36 characters with hyphens or 32 "
            "hexadecimal digits, found 4" },
        { "uuid", R"({"k":"0F8FAD5BD9CB469FA16570867728950E"})", json::write(json::Value(uuid)) },
        { "flag", "{}", missing },
        { "flag", R"({"k":null})",
            "error: invalid args `k` for command `cmd`: invalid type: null, expected a boolean" },
        { "flag", R"({"k":"true"})",
            "error: invalid args `k` for command `cmd`: invalid type: string \"true\", expected a boolean" },
        { "flag", R"({"k":false})", "false" },
        { "optional flag", R"({"k":null})", R"("<absent>")" },
        { "optional flag", R"({"k":1})",
            "error: invalid args `k` for command `cmd`: invalid type: integer `1`, expected a boolean" },
        { "whole number", "{}", R"("<absent>")" },
        { "whole number", R"({"k":null})", R"("<absent>")" },
        { "whole number", R"({"k":-1})",
            "error: invalid args `k` for command `cmd`: invalid value: integer `-1`, expected u32" },
        { "whole number", R"({"k":4294967296})",
            "error: invalid args `k` for command `cmd`: invalid value: integer `4294967296`, expected u32" },
        { "whole number", R"({"k":2.5})",
            "error: invalid args `k` for command `cmd`: invalid type: floating point `2.5`, expected u32" },
        { "whole number", R"({"k":4294967295})", "4294967295" },
        { "whole number", R"({"k":0})", "0" },
        { "number pair", "{}", missing },
        { "number pair", R"({"k":null})",
            "error: invalid args `k` for command `cmd`: invalid type: null, expected a tuple of size 2" },
        { "number pair", R"({"k":[1,2,3]})",
            "error: invalid args `k` for command `cmd`: invalid length 3, expected a tuple of size 2" },
        { "number pair", R"({"k":[1,"2"]})",
            "error: invalid args `k` for command `cmd`: invalid type: string \"2\", expected f64" },
        { "number pair", R"({"k":[1,2.5]})", "[1.0,2.5]" },
        { "optional number pair", R"({"k":null})", R"("<absent>")" },
        { "value", "{}", missing },
        { "value", R"({"k":null})", "null" },
        { "value", R"({"k":{"b":1,"a":[true]}})", R"({"b":1,"a":[true]})" },
        { "optional value", "{}", R"("<absent>")" },
        { "optional value", R"({"k":null})", "null" },
        { "texts", "{}", missing },
        { "texts", R"({"k":null})",
            "error: invalid args `k` for command `cmd`: invalid type: null, expected a sequence" },
        { "texts", R"({"k":["a",1]})",
            "error: invalid args `k` for command `cmd`: invalid type: integer `1`, expected a string" },
        { "texts", R"({"k":["a","b"]})", R"(["a","b"])" },
        { "uuids", R"({"k":["x"]})",
            "error: invalid args `k` for command `cmd`: invalid length: expected 36 characters with hyphens or 32 "
            "hexadecimal digits, found 1" },
        { "text object", R"({"k":null})",
            "error: invalid args `k` for command `cmd`: invalid type: null, expected a map" },
        { "text object", R"({"k":{"a":1}})",
            "error: invalid args `k` for command `cmd`: invalid type: integer `1`, expected a string" },
        { "text object", R"({"k":{"b":"1","a":"2"}})", R"({"a":"2","b":"1"})" },
        { "choice", "{}", missing },
        { "choice", R"({"k":null})",
            "error: invalid args `k` for command `cmd`: invalid type: null, expected a string" },
        { "choice", R"({"k":"Claude"})",
            "error: invalid args `k` for command `cmd`: unknown variant `Claude`, expected `claude` or `codex`" },
        { "choice", R"({"k":"codex"})", R"("codex")" },
    };
    // Kind and body are printed with a mismatch because the rows share one assertion; EXPECT lets
    // the remaining rows run.
    for (auto& c : cases)
        EXPECT_EQ(decode(c.kind, c.body), c.expected) << c.kind << " with " << c.body;
}

// Decoding looks up only the key it is asked for, so extra keys do no harm, even with null values.
TEST(Arguments, UnknownKeysAreIgnored) { EXPECT_EQ(decode("text", R"({"other":1,"k":"v","more":null})"), R"("v")"); }

TEST(Arguments, BytesPayloadFailsTheFirstArgument)
{
    InvokeBody payload;
    // Raw bytes have no keys, so the failure concerns the payload form and not a missing key.
    payload.body = Bytes { "\x89PNG" };
    Arguments arguments("library_session", payload);
    auto id = arguments.text("id");
    // Stops here on success, since error() may only be read from a failed result.
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().message,
        "invalid args `id` for command `library_session`: command library_session expected a "
        "value for key id but the IPC call used a bytes payload");
}

// The wording depends on the count: one name stands alone, three are introduced by "one of". The
// two-name form is covered by the choice rows.
TEST(Arguments, UnknownVariantListsEveryName)
{
    std::string_view three[] = { "open", "reveal", "show" };
    EXPECT_EQ(Arguments::unknown_variant("x", three), "unknown variant `x`, expected one of `open`, `reveal`, `show`");
    std::string_view one[] = { "only" };
    EXPECT_EQ(Arguments::unknown_variant("x", one), "unknown variant `x`, expected `only`");
}

TEST(Arguments, ChannelReferences)
{
    // Overrides the link's calls with empty bodies; only decoding is tested, so nothing needs to
    // be delivered.
    struct NullLink : ampora::shell::PageLink {
        void emit(std::optional<std::string_view>, std::string_view, const json::Value&) override { }
        void channel_message(const std::string&, uint64_t, const json::Value&) override { }
    };
    auto link = std::make_shared<NullLink>();
    // Payload and Arguments end with each call; only the decoded result leaves the lambda.
    auto channel_of = [&](const char* body) {
        InvokeBody payload;
        payload.body = *json::read(body);
        return Arguments("project_turn_transcript", payload, link, "page-1").channel("progress");
    };
    // The digits after the prefix become the channel's number, here 42.
    auto channel = channel_of(R"({"progress":"__CHANNEL__:42"})");
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->id(), 42u);
    // The refused forms are, in turn, a prefix without digits, digits without the prefix, a number
    // instead of a string, and a missing key.
    EXPECT_FALSE(channel_of(R"({"progress":"__CHANNEL__:"})"));
    EXPECT_FALSE(channel_of(R"({"progress":"42"})"));
    EXPECT_FALSE(channel_of(R"({"progress":42})"));
    EXPECT_FALSE(channel_of("{}"));
}
