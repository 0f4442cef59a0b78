// Building an edition's map, from JSON text or from an inflating gzip stream.
#include "energy/catalogue/infrastructure/edition.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <streambuf>

namespace quillon_lib::library::infrastructure {

namespace json = ampora::json;
namespace record = ampora::json::record;

namespace {

[[noreturn]] void edition_defect(std::string_view what, std::string_view why)
{
    std::fprintf(
        stderr, "%.*s: %.*s\n", static_cast<int>(what.size()), what.data(), static_cast<int>(why.size()), why.data());
    std::fflush(stderr);
    std::abort();
}

void insert_record(Edition& map, Asset asset)
{
    std::string id = asset.id;
    map.insert_or_assign(std::move(id), std::move(asset));
}

void check_unique(const Edition& map, size_t records)
{
    if (map.size() != records)
        edition_defect("duplicate bundled infrastructure ID", std::to_string(records - map.size()) + " repeated");
}

// Inflates the gzip bytes into 8 KiB reads, taking them 32 KiB at a time as a file reader would.
class GzipSource : public std::streambuf {
public:
    explicit GzipSource(std::span<const std::byte> gzip)
        : m_gzip(gzip)
    {
        if (inflateInit2(&m_stream, 16 + MAX_WBITS) != Z_OK)
            edition_defect("valid REPD edition", "zlib could not start");
    }
    ~GzipSource() override { inflateEnd(&m_stream); }
    GzipSource(const GzipSource&) = delete;
    GzipSource& operator=(const GzipSource&) = delete;

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        m_stream.next_out = reinterpret_cast<Bytef*>(m_out.data());
        m_stream.avail_out = static_cast<uInt>(m_out.size());
        while (m_stream.avail_out == m_out.size() && !m_ended) {
            if (m_stream.avail_in == 0) {
                size_t take = std::min(m_in.size(), m_gzip.size() - m_taken);
                std::memcpy(m_in.data(), m_gzip.data() + m_taken, take);
                m_taken += take;
                m_stream.next_in = m_in.data();
                m_stream.avail_in = static_cast<uInt>(take);
                if (take == 0)
                    edition_defect("valid REPD edition", "the gzip stream ends early");
            }
            int status = inflate(&m_stream, Z_NO_FLUSH);
            if (status == Z_STREAM_END)
                m_ended = true;
            else if (status != Z_OK)
                edition_defect("valid REPD edition", m_stream.msg ? m_stream.msg : "the gzip stream is damaged");
        }
        size_t produced = m_out.size() - m_stream.avail_out;
        if (produced == 0)
            return traits_type::eof();
        setg(m_out.data(), m_out.data(), m_out.data() + produced);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::span<const std::byte> m_gzip;
    size_t m_taken = 0;
    std::array<Bytef, 32768> m_in {};
    std::array<char, 8192> m_out {};
    z_stream m_stream {};
    bool m_ended = false;
};

}

Edition edition(std::string_view text)
{
    auto records = record::parse<std::vector<Asset>>(
        text, [](const json::Value& value, const record::Path&) { return record::list<Asset>(value, read_asset); });
    if (!records)
        edition_defect("valid bundled infrastructure edition", records.error().message);
    Edition map;
    for (Asset& asset : *records)
        insert_record(map, std::move(asset));
    check_unique(map, records->size());
    return map;
}

Edition repd_edition(std::span<const std::byte> gzip)
{
    GzipSource source(gzip);
    std::istream in(&source);
    Edition map;
    size_t records = 0;
    // Each record is read as its object closes and then dropped from the document, so only one
    // record's value is held at a time.
    auto each = [&](int depth, json::Value::parse_event_t event, json::Value& parsed) {
        if (depth == 0 && event == json::Value::parse_event_t::object_end)
            edition_defect("valid REPD edition", "invalid type: map, expected a sequence");
        bool element_end = depth == 1
            && (event == json::Value::parse_event_t::value || event == json::Value::parse_event_t::array_end);
        if (element_end)
            edition_defect("valid REPD edition", "record " + std::to_string(records) + " is not a record");
        if (depth != 1 || event != json::Value::parse_event_t::object_end)
            return true;
        record::Read<Asset> asset = read_asset(parsed);
        if (!asset)
            edition_defect("valid REPD edition", "record " + std::to_string(records) + ": " + asset.error().message);
        insert_record(map, std::move(*asset));
        ++records;
        return false;
    };
    json::Value document = json::Value::parse(in, each, false);
    if (document.is_discarded() || !document.is_array())
        edition_defect("valid REPD edition", "the text is not a JSON array of records");
    check_unique(map, records);
    return map;
}

}
