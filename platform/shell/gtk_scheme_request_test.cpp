// Tests of the window transport's adapter without a display: the head it makes of a scheme
// request, and the body it reads from a stream that ends, overflows or breaks off.
#include "platform/shell/gtk_scheme_request.h"

#include <gtest/gtest.h>

using namespace ampora;
using namespace ampora::shell;

namespace {

// Checks the scheme adapter together with the router, using in-memory streams in place of a web
// view. The helpers build a stream that ends normally, one that fails partway, and repeatable
// filler bytes. The tests then follow a request through its stages: head, body, routing, call and
// answer. Streams and header lists made here are plain references that each test has to release
// itself.
GInputStream* memory_stream(const std::string& bytes)
{
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    g_bytes_unref(data);
    return stream;
}

// A stream that gives part of its bytes and then fails, as a body cut off on its way from the
// web process does: half of a gzip stream, decompressed.
GInputStream* breaking_stream(const std::string& bytes)
{
    GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, 1);
    GInputStream* plain = memory_stream(bytes);
    GInputStream* packing = g_converter_input_stream_new(plain, G_CONVERTER(compressor));
    std::string packed;
    char chunk[4096];
    // Reads until the converter reports the end, so `packed` holds the complete gzip stream before
    // it is halved.
    for (gssize read; (read = g_input_stream_read(packing, chunk, sizeof chunk, nullptr, nullptr)) > 0;)
        packed.append(chunk, size_t(read));
    g_object_unref(packing);
    g_object_unref(plain);
    g_object_unref(compressor);

    // With the second half missing, the decompressor runs out of input before the gzip end marker
    // and reports an error instead of a normal end of stream.
    GInputStream* half = memory_stream(packed.substr(0, packed.size() / 2));
    GZlibDecompressor* decompressor = g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP);
    GInputStream* stream = g_converter_input_stream_new(half, G_CONVERTER(decompressor));
    // The converter stream holds its own references to its source and converter, so dropping these
    // leaves the returned stream as their owner.
    g_object_unref(half);
    g_object_unref(decompressor);
    return stream;
}

// Bytes that do not compress away, so half the packed stream is well into the body.
std::string noise(size_t size)
{
    std::string bytes(size, '\0');
    // The fixed starting state gives the same bytes on each run, so a failure can be reproduced.
    uint32_t state = 12345;
    for (char& byte : bytes) {
        // A linear congruential step; unsigned arithmetic wraps modulo 2^32 by definition. The
        // byte is taken from the top bits because the low bits of such a generator repeat after
        // short periods.
        state = state * 1103515245 + 12345;
        byte = char(state >> 24);
    }
    return bytes;
}

}

TEST(SchemeRequest, TheHeadCarriesHostTargetMethodHeadersAndWindow)
{
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_REQUEST);
    soup_message_headers_append(headers, "Origin", "null");
    soup_message_headers_append(headers, "Content-Type", "application/json");
    RequestHead head = scheme_head("ampora://localhost/invoke/zoom_in?x=1#top", "POST", headers, "pane-chat");
    soup_message_headers_unref(headers);
    EXPECT_EQ(head.method, "POST");
    EXPECT_EQ(head.host, "localhost");
    EXPECT_EQ(head.target, "/invoke/zoom_in?x=1");
    EXPECT_EQ(head.window, "pane-chat");
    // The header was appended as "Origin" and is found as "origin": the head stores names in lower
    // case, and lookups must use that form.
    EXPECT_EQ(head.headers.at("origin"), "null");
    EXPECT_EQ(head.headers.at("content-type"), "application/json");

    // A null method falls back to GET, null headers add nothing, and a URI without a path gets the
    // target "/".
    RequestHead bare = scheme_head("ampora://localhost", nullptr, nullptr, "");
    EXPECT_EQ(bare.method, "GET");
    EXPECT_EQ(bare.target, "/");
    EXPECT_EQ(scheme_head("ampora://evil.example/index.html", "GET", nullptr, "main").host, "evil.example");

    // The head goes to the router as it is: a sandboxed frame's request is refused there.
    RequestHead framed = scheme_head("ampora://localhost/invoke/zoom_in", "POST", nullptr, "main");
    // Written straight into the map, so the key must already be in lower case. Readiness::Ready
    // rules out a refusal for starting up.
    framed.headers["origin"] = "null";
    auto decision = RequestRouter::window().route(framed, Readiness::Ready);
    ASSERT_TRUE(std::holds_alternative<Response>(decision));
    EXPECT_EQ(std::get<Response>(decision).status, 403);
}

TEST(SchemeRequest, ReadsTheWholeBodyAndNothingPastTheLimit)
{
    // Larger than the adapter's 65536-byte chunk, so the loop has to join several reads: three
    // full chunks make 196608 bytes and the last adds 3392.
    const std::string body = noise(200'000);
    struct Case {
        const char* label;
        uint64_t limit;
        BodyRead read;
    };
    // The last two cases differ by one byte and pin the boundary: a body of 200000 bytes fits a
    // limit of 200000 and fails one of 199999.
    const Case cases[] = {
        { "under the limit", 1'000'000, BodyRead::Whole },
        { "exactly the limit", 200'000, BodyRead::Whole },
        { "over the limit", 199'999, BodyRead::TooLarge },
    };
    for (const Case& c : cases) {
        GInputStream* stream = memory_stream(body);
        auto [read, bytes] = read_scheme_body(stream, c.limit, body.size());
        g_object_unref(stream);
        EXPECT_EQ(read, c.read) << c.label;
        // An oversized body comes back empty, not cut off at the limit.
        EXPECT_EQ(bytes, c.read == BodyRead::Whole ? body : "") << c.label;
    }
    auto [read, bytes] = read_scheme_body(nullptr, 10, std::nullopt);
    EXPECT_EQ(read, BodyRead::Whole);
    EXPECT_EQ(bytes, "");
}

TEST(SchemeRequest, ABodyThatBreaksOffRunsNothing)
{
    // The limit lies well above the 400000 bytes, so the failure can only come from the stream and
    // not from the size check.
    GInputStream* stream = breaking_stream(noise(400'000));
    auto [read, bytes] = read_scheme_body(stream, 1'000'000, std::nullopt);
    g_object_unref(stream);
    EXPECT_EQ(read, BodyRead::Broken);
    EXPECT_EQ(bytes, "");

    // And the router turns that into a 400 instead of a call.
    RequestHead head = scheme_head("ampora://localhost/invoke/save_excel_copy", "POST", nullptr, "main");
    head.headers["content-type"] = "application/octet-stream";
    RequestRouter router = RequestRouter::window();
    // std::get throws if the router had refused the head, so a wrong decision already fails the
    // test here.
    auto plan = std::get<ReadBody>(router.route(head, Readiness::Ready));
    // The bytes passed are not empty: the Broken status alone has to stop the call.
    auto call = router.call(std::move(plan), "PK\x03\x04", BodyRead::Broken);
    ASSERT_TRUE(std::holds_alternative<Response>(call));
    EXPECT_EQ(std::get<Response>(call).status, 400);
    EXPECT_EQ(std::get<Response>(call).body_text(), "The request body was not received whole.");
}

TEST(SchemeRequest, AConditionReachesTheCommandAndAnUnchangedAnswerIsA304WithItsTag)
{
    SoupMessageHeaders* sent = soup_message_headers_new(SOUP_MESSAGE_HEADERS_REQUEST);
    soup_message_headers_append(sent, "If-None-Match", "\"a1-3\"");
    RequestHead head = scheme_head("ampora://localhost/invoke/library_info", "POST", sent, "main");
    soup_message_headers_unref(sent);
    RequestRouter router = RequestRouter::window();
    auto plan = std::get<ReadBody>(router.route(head, Readiness::Ready));
    auto call = router.call(std::move(plan), "{}", BodyRead::Whole);
    ASSERT_TRUE(std::holds_alternative<Request>(call));
    // A reference into `call`, which must therefore stay alive and unmoved for the loop below.
    const Headers& given = std::get<Request>(call).payload.headers;

    auto text = std::make_shared<const std::string>("{\"root\":\"/r\"}");
    struct Case {
        const char* label;
        std::string tag;
        int status;
        std::string_view body;
    };
    // The page sent "a1-3" in quotes, while the command's tags carry none. The equal tag gives 304
    // without a body; "a1-4" gives 200 with the full text.
    const Case cases[] = {
        { "the tag the page holds", "a1-3", 304, "" },
        { "another tag", "a1-4", 200, *text },
    };
    for (const Case& c : cases) {
        Response response = RequestRouter::answer(reply_text(tagged_answer(text, c.tag, given)));
        EXPECT_EQ(response.status, c.status) << c.label;
        EXPECT_EQ(response.body_text(), c.body) << c.label;
        EXPECT_EQ(scheme_media_type(response), "application/json") << c.label;
        SoupMessageHeaders* headers = scheme_response_headers(response);
        // Null when the header is absent; it is replaced by "" below because a std::string must
        // not be built from a null pointer.
        const char* etag = soup_message_headers_get_one(headers, "ETag");
        EXPECT_EQ(std::string(etag ? etag : ""), "\"" + c.tag + "\"") << c.label;
        const char* cache = soup_message_headers_get_one(headers, "Cache-Control");
        EXPECT_EQ(std::string(cache ? cache : ""), "no-store") << c.label;
        soup_message_headers_unref(headers);
    }
}
