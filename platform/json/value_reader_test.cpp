// The one-pass reader against the library's parser: same values and kinds, same texts refused.
#include "platform/json/value_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace ampora::json::detail {
namespace {

// A value written with the kind of every node, so 1, 1u and 1.0 differ and bytes show as bytes.
std::string kinds_of(const Value& value)
{
    switch (value.type()) {
    case Value::value_t::number_unsigned:
        return "u" + value.dump();
    case Value::value_t::number_integer:
        return "i" + value.dump();
    case Value::value_t::number_float:
        return "f" + value.dump();
    case Value::value_t::binary: {
        std::string out = "x";
        for (uint8_t byte : value.get_binary())
            out += std::to_string(byte) + ".";
        return out;
    }
    case Value::value_t::array: {
        std::string out = "[";
        for (const Value& element : value)
            out += kinds_of(element) + ",";
        return out + "]";
    }
    case Value::value_t::object: {
        std::string out = "{";
        for (auto it = value.begin(); it != value.end(); ++it)
            out += Value(it.key()).dump(-1, ' ', false, Value::error_handler_t::replace) + ":" + kinds_of(*it) + ",";
        return out + "}";
    }
    default:
        return value.dump(-1, ' ', false, Value::error_handler_t::replace);
    }
}

// Both readers agree on `text`; answers whether it was read.
bool readers_agree(const std::string& text, const ReadOptions& options = {})
{
    auto fast = read_valid(text, options);
    auto library = read_with_library(text, options);
    EXPECT_EQ(fast.has_value(), library.has_value())
        << ::testing::PrintToString(text) << (library ? "" : " -> " + library.error().message);
    if (fast && library) {
        EXPECT_EQ(kinds_of(*fast), kinds_of(*library)) << ::testing::PrintToString(text);
    }
    return library.has_value();
}

TEST(ValueReader, ReadsWhatTheLibraryReadsWithTheSameKinds)
{
    std::string many_keys = "{";
    for (int i = 0; i < 40; ++i)
        many_keys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    many_keys += "}";
    const std::string texts[] = {
        R"({"a":1,"b":-1,"c":1.5,"d":-0,"e":-0.0,"f":1e2,"g":1E-2,"h":0,"i":2.5e+3,"j":true,"k":false,"l":null})",
        "[18446744073709551615,18446744073709551616,9999999999999999999,-9223372036854775808,"
        "-9223372036854775809,12345678901234567890123,-1234567890123456789,0.1,1.7976931348623157e308]",
        R"(["\"\\\/\b\f\n\r\t\u00e9\u20AC\ud83d\ude00\u0000", "plain text longer than sixteen bytes\n", ""])",
        "[\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x7f and more text after the sequences\", \"a\\tb\xc3\xa9"
        "c\\u0041\"]",
        " \t\r\n[ 1 , { } , [ ] , { \"a\" : [ ] } ]\n",
        // Indentation runs of every length around the eight bytes passed at once, and runs that end the text.
        "{\n                    \"a\": [\n         1,\t  \r\n       2,\n        3\n]\n}          ",
        "[\n                1 ]       ",
        "\xEF\xBB\xBF{\"bom\":1}",
        "\"top\"",
        "-5",
        many_keys,
        R"({"a":{"a":{"a":1}},"b":[{"a":1},{"a":2}]})",
        // Escaped keys, each decoded before the next key or string is.
        R"({"k\u00e9":1,"k\u0041":{"\n":"v\t","\u0041b":[{"\t":3}]},"\"":"\u00e9"})",
    };
    for (const std::string& text : texts)
        EXPECT_TRUE(readers_agree(text)) << text;
}

// Short strings on the text are copied as a block of 16 bytes when the text has as many from their
// start on: keys and values of every length around that block, plain and with escapes at either
// end, ending at every distance from the text's end. Each text lies in a buffer of its exact size,
// so that a copy reading past it is caught under the sanitizer.
TEST(ValueReader, ReadsStringsOfEveryLengthUpToTheTextsEnd)
{
    for (size_t length : { 0, 1, 2, 7, 14, 15, 16, 17, 30, 31, 32, 33 }) {
        for (const char* escape : { "", "\\n", "\\u00e9" }) {
            const std::string plain(length, 'k');
            for (const std::string& text : { plain + escape, escape + plain }) {
                for (size_t tail = 0; tail < 18; ++tail) {
                    const std::string after(tail, ' ');
                    for (const std::string& document : { "[\"" + text + "\"]" + after, "{\"" + text + "\":1}" + after,
                             "{\"" + text + "\":\"" + text + "\"}" + after, "\"" + text + "\"" + after }) {
                        auto exact = std::make_unique<char[]>(document.size());
                        std::memcpy(exact.get(), document.data(), document.size());
                        const std::string_view view(exact.get(), document.size());
                        auto fast = read_valid(view, {});
                        auto library = read_with_library(view, {});
                        ASSERT_TRUE(fast && library) << document;
                        EXPECT_EQ(kinds_of(*fast), kinds_of(*library)) << document;
                    }
                }
            }
        }
    }
}

// Values wait on one stack until their container closes, first in its own room and then in larger
// allocations: containers of every size around where it grows, open while others fill it, read alike.
TEST(ValueReader, ReadsContainersOfEverySizeAroundTheStacksGrowth)
{
    for (int count : { 0, 1, 31, 32, 33, 255, 256, 257, 2047, 2048, 2049, 20000 }) {
        std::string elements;
        std::string members;
        for (int i = 0; i < count; ++i) {
            elements += (i ? "," : "") + std::to_string(i % 3 ? i : -i) + (i % 5 ? "" : ".5");
            members += (i ? ",\"" : "\"") + std::string(size_t(i % 40), 'k') + std::to_string(i) + "\":\"v\"";
        }
        EXPECT_TRUE(readers_agree("[" + elements + "]")) << count;
        EXPECT_TRUE(readers_agree("{" + members + "}")) << count;
        EXPECT_TRUE(readers_agree("[[" + elements + "],{\"in\":[" + elements + "],\"m\":{" + members + "}},true]"))
            << count;
    }
}

// Short decimals are read by one exact multiplication or division; every other one by from_chars.
// Both must give the library's double to the last bit, on each side of the short form's limits.
TEST(ValueReader, ReadsDecimalsToTheLibrarysDouble)
{
    const char* edges[] = { "0.1", "-0.0", "0.0e5", "1.5", "-273.15", "9007199254740992.0", "9007199254740993.0",
        "-9007199254740993e-5", "1e22", "1e23", "1e-22", "1e-23", "4.35e-22", "1234567890123456789.0",
        "12345678901234567890.5", "0.000000000000000000001", "0.0000000000000000001", "7e-300",
        "2.2250738585072014e-308", "1.7976931348623157e308", "0e999", "123.456e-2", "1E+2", "5e-324", "12.5E-30" };
    for (const char* text : edges)
        EXPECT_TRUE(readers_agree(std::string("[") + text + "]")) << text;

    std::mt19937_64 random(45);
    std::string many = "[";
    for (int i = 0; i < 20000; ++i) {
        std::string number = random() % 2 ? "-" : "";
        number += std::to_string(random() % (uint64_t(1) << (random() % 60)));
        number += "." + std::to_string(random() % 100000000);
        if (random() % 3 == 0)
            number += "e" + std::to_string(int(random() % 60) - 30);
        many += (i ? "," : "") + number;
    }
    EXPECT_TRUE(readers_agree(many + "]"));
}

TEST(ValueReader, RefusesWhatTheLibraryRefuses)
{
    std::string many_keys = "{";
    for (int i = 0; i < 40; ++i)
        many_keys += "\"k" + std::to_string(i % 39) + "\":1,";
    many_keys.back() = '}';
    const std::string texts[] = { "", " ", "01", "-", "-a", "1.", ".5", "1e", "1e+", "+1", "1e999", "-1e999", "tru",
        "nul", "falsey", "[1,]", "{,}", R"({"a"})", R"({"a":})", "[1 2]", R"({"a":1,})", R"({"a":1 "b":2})", "{1:2}",
        "[", "]", "{\"a\":1}}", R"({"a":1,"a":2})", many_keys, "\"\x01\"", "\"a", R"("\udc00")", R"("\ud800")",
        R"("\ud800\u0041")", R"("\ud800x")", R"("\x")", R"("\u12G4")", R"("\u12")", "\"\xc0\x80\"", "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"", "\"\xe0\x80\x80\"", "\"\xc3\"", "\"\xff\"", "\"\x80\"", std::string("[1]\0", 4),
        std::string("[\0]", 3), "\xEF\xBB{}", "[1]x", "NaN", "Infinity", R"({"a":1,"\u0061":2})",
        R"({"\n":{"\t":1},"\u000a":2})" };
    for (const std::string& text : texts)
        EXPECT_FALSE(readers_agree(text)) << ::testing::PrintToString(text);

    std::string deep = std::string(256, '[') + std::string(256, ']');
    EXPECT_TRUE(readers_agree(deep));
    EXPECT_FALSE(readers_agree("[" + deep + "]"));
    EXPECT_TRUE(readers_agree("[" + deep + "]", { .max_depth = 257 }));
    EXPECT_FALSE(readers_agree("[]", { .max_depth = 0 }));
}

// Random damage to small documents: every variant must read the same through both readers.
TEST(ValueReader, AgreesWithTheLibraryOnDamagedTexts)
{
    const std::string seeds[] = {
        R"({"k":[1,2,255,0],"m":{"p":"v\u00e9\n","q":-1.5e3},"r":[true,false,null,-0,18446744073709551615]})",
        "[\"\xc3\xa9\\ud83d\\ude00 long text for the wide scan\",{\"k\":[],\"m\":[[1],[2,3]]},12345678901234567890]",
    };
    const std::string alphabet
        = std::string("{}[]\",:0123456789.eE+-\\u tfnrl/\t\n\x01\xff\xc3\xa9\xed") + std::string(1, '\0');
    const ReadOptions byte_options { .byte_arrays = { { "k" }, { "*", "k" }, { "m", "*" } } };
    std::mt19937 random(15);
    int read = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = seeds[round % 2];
        int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            size_t at = random() % (text.size() + 1);
            char c = alphabet[random() % alphabet.size()];
            switch (random() % 4) {
            case 0:
                text.insert(text.begin() + long(at), c);
                break;
            case 1:
                if (at < text.size())
                    text[at] = c;
                break;
            case 2:
                if (at < text.size())
                    text.erase(at, 1);
                break;
            default:
                text.resize(std::max<size_t>(at, text.size() - 3));
                break;
            }
        }
        read += readers_agree(text) ? 1 : 0;
        readers_agree(text, byte_options);
    }
    // Enough variants stay valid for the comparison of values to mean something.
    EXPECT_GT(read, 1000);
}

TEST(ValueReader, ByteArraysAgreeWithTheLibrary)
{
    const ReadOptions options { .byte_arrays = { { "k" }, { "*", "k" } } };
    for (const char* text :
        { R"({"k":[0,1,255]})", R"({"k":[]})", R"({"k":[1,256]})", R"({"k":[1,-0]})", R"({"k":[1,1.0]})",
            R"({"k":[1,[2]]})", R"({"k":[[1]]})", R"([{"k":[3]},{"k":[4,"a"]}])", R"({"k":{}})", R"({"k":[1,2,]})" }) {
        auto fast = read_valid(text, options);
        auto library = read_with_library(text, options);
        ASSERT_EQ(fast.has_value(), library.has_value()) << text;
        if (fast) {
            EXPECT_EQ(kinds_of(*fast), kinds_of(*library)) << text;
        }
    }
    EXPECT_TRUE(read_valid(R"({"k":[0,1,255]})", options)->at("k").is_binary());
}

}
}
