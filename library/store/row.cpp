// Reading batch records from the page's JSON.
#include "library/store/row.h"

namespace quillon_lib::library::store {

namespace json = ampora::json;
using ampora::fail;
using ampora::Result;

namespace {

Result<std::string> text_member(const json::Value& value)
{
    if (!value.is_string())
        return fail(json::invalid_type(value, "a string"));
    return value.get<std::string>();
}

// An array of integers 0 to 255, or the binary value the request reader makes of one.
Result<std::string> byte_array(const json::Value& value)
{
    if (value.is_binary()) {
        const auto& bytes = value.get_binary();
        return std::string(bytes.begin(), bytes.end());
    }
    if (!value.is_array())
        return fail(json::invalid_type(value, "a sequence"));
    std::string bytes;
    bytes.reserve(value.size());
    for (const auto& element : value) {
        if (!element.is_number_integer())
            return fail(json::invalid_type(element, "u8"));
        // Values built in memory hold small numbers as signed ones.
        bool fits = element.is_number_unsigned() ? element.get<uint64_t>() <= 255
                                                 : element.get<int64_t>() >= 0 && element.get<int64_t>() <= 255;
        if (!fits)
            return fail("invalid value: " + json::describe(element) + ", expected u8");
        bytes.push_back(static_cast<char>(element.get<int64_t>()));
    }
    return bytes;
}

Result<std::optional<Original>> read_original(const json::Value& value)
{
    if (value.is_null())
        return std::optional<Original>();
    if (!value.is_object())
        return fail(json::invalid_type(value, "struct Original"));
    Original original;
    for (const char* required : { "name", "bytes" }) {
        if (!value.contains(required))
            return fail(std::string("missing field `") + required + "`");
    }
    original.name = TRY(text_member(value["name"]));
    if (value.contains("type") && !value["type"].is_null())
        original.type = TRY(text_member(value["type"]));
    original.bytes = TRY(byte_array(value["bytes"]));
    return std::optional<Original>(std::move(original));
}

}

Result<Row> read_row(const json::Value& value)
{
    if (!value.is_object())
        return fail(json::invalid_type(value, "struct Row"));
    if (!value.contains("item"))
        return fail("missing field `item`");
    Row row;
    row.item = value["item"];
    if (value.contains("folder") && !value["folder"].is_null())
        row.folder = TRY(text_member(value["folder"]));
    if (value.contains("file"))
        row.file = TRY(read_original(value["file"]));
    if (value.contains("session") && !value["session"].is_null())
        row.session = value["session"];
    return row;
}

Result<std::vector<Row>> read_rows(const json::Value& value)
{
    if (!value.is_array())
        return fail(json::invalid_type(value, "a sequence"));
    std::vector<Row> rows;
    rows.reserve(value.size());
    for (const auto& element : value)
        rows.push_back(TRY(read_row(element)));
    return rows;
}

}
