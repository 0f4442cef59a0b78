// The data-proxy client: one GET of a proxy path through a curl child, read under a size cap and
// decoded as one record; every failure is one short sentence.
#pragma once

#include "energy/services/feeds.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot {

// The largest answer taken, in bytes.
inline constexpr size_t proxy_answer_limit = 2 * 1024 * 1024;

// The body of `<proxy base>/<path>`, or the failure's sentence.
[[nodiscard]] ampora::Result<std::string> fetch_body(std::string_view path);

// The answer of `path` decoded as T: ElectricityStatus, GasFeed, PriceFeed, ElectricityFeed or a
// free JSON value. Blocks until the child has ended.
template<typename T>
[[nodiscard]] ampora::Result<T> fetch(std::string_view path)
{
    std::string body = TRY(fetch_body(path));
    auto decoded = read_feed<T>(body);
    if (!decoded)
        return ampora::fail("The provider returned an invalid response.");
    return std::move(*decoded);
}

}
