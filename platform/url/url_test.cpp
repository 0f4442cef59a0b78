// The parts and refusals of absolute URLs.
#include "platform/url/url.h"

#include <gtest/gtest.h>

TEST(Url, ReadsTheParts)
{
    struct Case {
        std::string_view input;
        std::string_view scheme;
        std::optional<std::string> host;
        std::optional<uint16_t> port;
        std::string_view username;
        std::string_view password;
        std::string_view rest;
    };
    const Case cases[] = {
        { "https://github.com/wri/global-power-plant-database", "https", "github.com", {}, "", "",
            "/wri/global-power-plant-database" },
        { " HTTP://Example.ORG:8080/a?b#c\n", "http", "example.org", 8080, "", "", "/a?b#c" },
        { "https://example.org:443/", "https", "example.org", {}, "", "", "/" },
        { "http:\\\\example.org\\x", "http", "example.org", {}, "", "", "\\x" },
        { "https:example.org", "https", "example.org", {}, "", "", "" },
        { "https://ann:secret@example.org/", "https", "example.org", {}, "ann", "secret", "/" },
        { "https://a@b@example.org/", "https", "example.org", {}, "a@b", "", "/" },
        { "http://0x7f.1/", "http", "127.0.0.1", {}, "", "", "/" },
        { "http://192.168.257/", "http", "192.168.1.1", {}, "", "", "/" },
        { "http://[2001:DB8::1]:81/", "http", "[2001:db8::1]", 81, "", "", "/" },
        { "http://[::ffff:192.0.2.1]/", "http", "[::ffff:c000:201]", {}, "", "", "/" },
        { "https://bücher.example/", "https", "xn--bcher-kva.example", {}, "", "", "/" },
        { "https://ex%41mple.org/", "https", "example.org", {}, "", "", "/" },
        { "mailto:someone@example.org", "mailto", std::nullopt, {}, "", "", "someone@example.org" },
        { "ftp://files.example/", "ftp", "files.example", {}, "", "", "/" },
        { "web+x://Host/", "web+x", "Host", {}, "", "", "/" },
    };
    for (const auto& c : cases) {
        auto url = ampora::url::parse(c.input);
        ASSERT_TRUE(url) << c.input << ": " << url.error().message;
        EXPECT_EQ(url->scheme, c.scheme) << c.input;
        EXPECT_EQ(url->host, c.host) << c.input;
        EXPECT_EQ(url->port, c.port) << c.input;
        EXPECT_EQ(url->username, c.username) << c.input;
        EXPECT_EQ(url->password, c.password) << c.input;
        EXPECT_EQ(url->rest, c.rest) << c.input;
        EXPECT_EQ(url->opaque_path, !c.host.has_value()) << c.input;
    }
}

TEST(Url, RefusesWithTheStandardTexts)
{
    struct Case {
        std::string_view input;
        std::string_view error;
    };
    const Case cases[] = {
        { "example.org/data", "relative URL without a base" },
        { "//example.org/data", "relative URL without a base" },
        { "", "relative URL without a base" },
        { "1http://example.org", "relative URL without a base" },
        { "https://", "empty host" },
        { "https://user@/x", "empty host" },
        { "https://:80/", "empty host" },
        { "https://example.org:99999/", "invalid port number" },
        { "https://example.org:8a/", "invalid port number" },
        { "https://example.org:-1/", "invalid port number" },
        { "http://1.2.3.4.5/", "invalid IPv4 address" },
        { "http://256.256.256.256/", "invalid IPv4 address" },
        { "http://example.09/", "invalid IPv4 address" },
        { "http://[1::2::3]/", "invalid IPv6 address" },
        { "http://[1:2/", "invalid IPv6 address" },
        { "http://[::1.2.3]/", "invalid IPv6 address" },
        { "http://exa mple.org/", "invalid domain character" },
        { "http://exa%25mple.org/", "invalid domain character" },
        { "http://ex<ample.org/", "invalid domain character" },
        { "foo://ex<ample/", "invalid domain character" },
        { "https://a\uFFFDb.example/", "invalid international domain name" },
        { "https://\u2603--.example/", "invalid international domain name" },
    };
    for (const auto& c : cases) {
        auto url = ampora::url::parse(c.input);
        ASSERT_FALSE(url) << c.input;
        EXPECT_EQ(url.error().message, c.error) << c.input;
    }
}
