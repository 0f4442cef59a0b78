// Tests of public downloads: curl's arguments and environment, and every way an answer can end.
#include "energy/sources/fetch_public.h"

#include "tests/fakes/loopback_http.h"
#include "tests/fakes/recorded_arguments.h"
#include "tests/support/fake_curl_in_place.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot::supplemental {
namespace {

using energy_snapshot::testing::FakePublicCurl;

TEST(FetchPublic, CurlGetsItsArgumentsAndNoSecrets)
{
    FakePublicCurl curl;
    curl.set(".out", "{\"a\":1}\n200");
    ::setenv("FINGRID_API_KEY", "canary-4711", 1);
    auto value = fetch_public("https://example.test/x?y=1");
    ::unsetenv("FINGRID_API_KEY");
    ASSERT_TRUE(value) << value.error().message;
    EXPECT_EQ((*value)["a"], 1);
    EXPECT_EQ(ampora::fakes::split_nul(curl.recorded(".args")),
        (std::vector<std::string> { "--disable", "--silent", "--show-error", "--write-out", "\n%{http_code}",
            "--max-time", "18", "--max-filesize", "2097152", "--header", "accept: application/json",
            "https://example.test/x?y=1" }));
    EXPECT_EQ(curl.recorded(".env").find("canary-4711"), std::string::npos);
}

TEST(FetchPublic, AnswersAndTheirTexts)
{
    struct Case {
        std::string out;
        std::optional<std::string> exit;
        std::string expected;
    };
    std::vector<Case> cases = {
        { "{}\n204", {}, "The source request failed (HTTP 204)." },
        { "\n200", {}, "The source returned invalid JSON." },
        { "", {}, "The source returned no status." },
        { "{}\n429", {}, "The provider rate limit was reached (HTTP 429). Request this day again later." },
        { "{\"a\":1,\"a\":2}\n200", {}, "The source returned invalid JSON." },
        { "{}\n20\xff", {}, "The source request failed (HTTP 20\xef\xbf\xbd)." },
        { "{}\n200", "7", "Source request failed. " },
    };
    for (const auto& c : cases) {
        FakePublicCurl curl;
        curl.set(".out", c.out);
        if (c.exit)
            curl.set(".exit", *c.exit);
        auto value = fetch_public("https://example.test/");
        ASSERT_FALSE(value) << c.out;
        EXPECT_EQ(value.error().message, c.expected);
    }
}

TEST(FetchPublic, RealCurlAgainstLoopback)
{
    ampora::fakes::LoopbackHttp http;
    http.answer("/ok", { .body = R"({"rows":[1,2]})", .framing = ampora::fakes::LoopbackHttp::Framing::Chunked });
    http.answer("/big",
        { .body = "[" + std::string(3 * 1024 * 1024, ' ') + "]",
            .framing = ampora::fakes::LoopbackHttp::Framing::Chunked });
    http.answer("/missing", { .status = 404, .body = "{}", .reason = "Not Found" });
    auto ok = fetch_public(http.url("/ok"));
    ASSERT_TRUE(ok) << ok.error().message;
    EXPECT_EQ((*ok)["rows"].size(), 2u);
    auto big = fetch_public(http.url("/big"));
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().message, "Source request failed. The answer exceeded 2097152 bytes.");
    auto missing = fetch_public(http.url("/missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "The source request failed (HTTP 404).");
    auto refused = fetch_public("http://127.0.0.1:1/");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message.starts_with("Source request failed. curl: (7)")) << refused.error().message;
}

}
}
