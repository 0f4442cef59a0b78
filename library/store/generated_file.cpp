// The generated-file test: a streamed read of the three header fields a capture file carries.
#include "library/store/generated_file.h"

#include "platform/time/utc.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <istream>
#include <streambuf>
#include <unistd.h>

namespace quillon_lib::library::store::capture_deletion {

namespace {

// Reads the file from offset 0 in 8 KiB pieces, whatever its descriptor's position.
class FileBuffer : public std::streambuf {
public:
    explicit FileBuffer(int fd)
        : m_fd(fd)
    {
    }

protected:
    // A failed read ends the stream just as the end of the file does, so a JSON text cut short by
    // it fails to parse. A read broken off by a signal is tried again first.
    int_type underflow() override
    {
        ssize_t got;
        do {
            got = ::pread(m_fd, m_buffer.data(), m_buffer.size(), m_offset);
        } while (got < 0 && errno == EINTR);
        if (got <= 0)
            return traits_type::eof();
        m_offset += got;
        setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + got);
        // to_int_type goes through unsigned char, so a byte 0xFF comes out as 255 and isn't taken
        // for eof.
        return traits_type::to_int_type(m_buffer[0]);
    }

private:
    int m_fd;
    off_t m_offset = 0;
    std::array<char, 8192> m_buffer {};
};

// An unset optional means the field was absent, which differs from a field given as empty text.
// country_seen is kept apart from country so that a "country" object without a "code" can be told
// from no "country" at all.
struct Header {
    std::optional<std::string> captured_at;
    std::optional<std::string> requested_day;
    std::optional<std::string> country;
    bool country_seen = false;
};

// Keeps the top-level "capturedAt" and "requestedDay" texts and "country"'s "code"; everything else
// is skipped as it streams past. A field of the wrong type or given twice ends the read.
class HeaderReader : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit HeaderReader(Header& header)
        : m_header(header)
    {
    }

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool binary(binary_t&) override { return scalar(); }

    bool string(string_t& value) override
    {
        if (m_field == Field::CapturedAt)
            return keep(m_header.captured_at, value);
        if (m_field == Field::RequestedDay)
            return keep(m_header.requested_day, value);
        if (m_field == Field::Code)
            return keep(m_header.country, value);
        return true;
    }

    bool start_object(std::size_t) override
    {
        if (m_depth == 0) {
            m_top_object = true;
        } else if (m_field == Field::Country) {
            // A second "country" ends the read even if the first one had no "code".
            if (m_header.country_seen)
                return false;
            m_header.country_seen = true;
            m_in_country = true;
        } else if (m_field != Field::Other) {
            return false;
        }
        // The value has begun, so the field is cleared; otherwise what follows could be taken for
        // the value of the key before it.
        m_field = Field::Other;
        ++m_depth;
        return true;
    }

    bool end_object() override
    {
        --m_depth;
        if (m_depth == 1)
            m_in_country = false;
        return true;
    }

    bool start_array(std::size_t) override
    {
        // Arrays count towards the depth as objects do: in {"items":[{"code":"X"}]} the inner key
        // is met at depth 3, so it can't pass for the country's code.
        if (m_depth == 0 || m_field != Field::Other)
            return false;
        ++m_depth;
        return true;
    }

    bool end_array() override
    {
        --m_depth;
        return true;
    }

    bool key(string_t& name) override
    {
        m_field = Field::Other;
        if (m_depth == 1 && name == "capturedAt")
            m_field = Field::CapturedAt;
        else if (m_depth == 1 && name == "requestedDay")
            m_field = Field::RequestedDay;
        else if (m_depth == 1 && name == "country")
            m_field = Field::Country;
        else if (m_depth == 2 && m_in_country && name == "code")
            m_field = Field::Code;
        return true;
    }

    // Returning false makes sax_parse return false for malformed text instead of throwing.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool complete() const { return m_top_object && m_header.captured_at.has_value(); }

private:
    enum class Field { Other, CapturedAt, RequestedDay, Country, Code };

    // A number, boolean or null is let through only as the value of a skipped field: "country":
    // null ends the read, and so does a bare 5 as the whole document.
    bool scalar()
    {
        bool ok = m_depth > 0 && m_field == Field::Other;
        m_field = Field::Other;
        return ok;
    }

    bool keep(std::optional<std::string>& slot, std::string& value)
    {
        m_field = Field::Other;
        if (slot)
            return false;
        slot = std::move(value);
        return true;
    }

    Header& m_header;
    Field m_field = Field::Other;
    // Objects and arrays now open: 1 directly inside the top object, 2 directly inside "country".
    int m_depth = 0;
    bool m_in_country = false;
    bool m_top_object = false;
};

}

// With day 2026-03-01, a time formatted as 2026-03-02T06:00:00.000000000Z gives
// day-2026-03-01-2026-03-02T06-00-00.000000000Z; without a day, the time part alone. The day's
// text goes in unchanged.
std::string claimed_key(
    std::chrono::system_clock::time_point captured_at, const std::optional<std::string>& requested_day)
{
    // Colons are not allowed in every file name the id ends up in.
    std::string time = ampora::utc::format_rfc3339(captured_at, 9);
    std::ranges::replace(time, ':', '-');
    return requested_day ? "day-" + *requested_day + "-" + time : time;
}

bool generated_file(const files::File& file, const CaptureFile& capture)
{
    // Checked before any reading, so a large file costs no parse; one of exactly the limit is
    // still read.
    if (file.status().size > generated_limit)
        return false;
    Header header;
    HeaderReader reader(header);
    FileBuffer buffer(file.fd());
    std::istream stream(&buffer);
    bool read = false;
    try {
        // The last argument makes the parse strict: text after the closing brace fails it.
        read = nlohmann::json::sax_parse(stream, &reader, nlohmann::json::input_format_t::json, true);
    } catch (const std::exception&) {
        return false;
    }
    if (!read || !reader.complete())
        return false;
    auto moment = ampora::utc::parse_rfc3339(*header.captured_at);
    // The key is rebuilt from the parsed moment, not from the file's own spelling of it, and must
    // match in full.
    if (!moment || claimed_key(*moment, header.requested_day) != capture.key)
        return false;
    // A country file must be named by its code, as AT.json for "AT"; a "country" without a code
    // matches no name.
    if (header.country_seen)
        return header.country && capture.name == *header.country + ".json";
    return capture.name == "Europe.json";
}

}
