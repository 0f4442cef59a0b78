// The feed result of an unavailable feed and the capture time.
#include "energy/snapshot/capture_records.h"

#include "platform/time/utc.h"

#include <chrono>
#include <utility>

namespace quillon_lib::energy_snapshot {

FeedResult unavailable_feed(std::string_view key, FeedOutcome outcome, std::string detail)
{
    return FeedResult {
        .outcome = outcome, .key = std::string(key), .status = FeedStatus::Unavailable, .detail = std::move(detail)
    };
}

std::string captured_now() { return ampora::utc::format_rfc3339(std::chrono::system_clock::now(), 9); }

}
