// The bidding zones of the live day-ahead price service: a fixed built-in list, read once on
// first use, and the zone type the settings and the price client share.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillon_lib::zenthal {

class Zone {
public:
    // The built-in zone whose code equals `code` byte for byte.
    static std::optional<Zone> from_code(std::string_view code);
    // The zone used wherever the settings name none: "NO5".
    static Zone default_zone();
    // A JSON string naming a built-in zone; any other string is "Choose a supported zenthal
    // bidding zone.", any other value an invalid-type text.
    static ampora::Result<Zone> read(const ampora::json::Value& value);

    std::string_view code() const { return *m_code; }
    // The first two characters of the code, as the service reports the country ("DE" for "DE-LU").
    std::string_view country() const { return code().substr(0, 2); }

    friend bool operator==(const Zone& a, const Zone& b) { return a.code() == b.code(); }

private:
    explicit Zone(const std::string& code)
        : m_code(&code)
    {
    }

    const std::string* m_code;
};

// Every built-in code, in list order.
std::span<const std::string> zone_codes();

}
