// Capture ids and the identity check of stored captures.
#include "energy/catalogue/capture_key.h"

#include "energy/records/snapshot_json.h"
#include "library/store/generated_file.h"
#include "platform/json/record_reader.h"
#include "platform/time/utc.h"

namespace quillon_lib::library::energy {

// Parsing capturedAt to an instant first is what makes 19:00 at +02:00 and 17:00Z give the same
// id. Either parse failing ends here with its error, and no id is made.
ampora::Result<std::string> capture_key(const energy_snapshot::EnergySnapshot& snapshot)
{
    auto moment = TRY(ampora::utc::parse_rfc3339(snapshot.capturedAt));
    // The parsed day is dropped; claimed_key gets the day's own text.
    if (snapshot.requestedDay)
        TRY(ampora::utc::parse_day(*snapshot.requestedDay));
    return library::store::capture_deletion::claimed_key(moment, snapshot.requestedDay);
}

ampora::Result<energy_snapshot::EnergySnapshot> checked_capture(std::string_view item_id, std::string_view bytes)
{
    auto read = energy_snapshot::read_snapshot(bytes);
    if (!read) {
        // The reader's words are for us; the person gets which capture it is, where, and what to do.
        std::string key(
            item_id.starts_with(capture_item_prefix) ? item_id.substr(capture_item_prefix.size()) : item_id);
        return ampora::fail("The saved capture " + key + " cannot be read: its Europe.json is damaged"
            + ampora::json::record::stated_position(read.error().message)
            + ". Delete it in Snapshots and capture the day again.");
    }
    auto snapshot = std::move(*read);
    // The key is rebuilt from the bytes' own time and day, so a dated capture stored under an
    // undated id is refused. A key that cannot be built gets the same answer as one that differs.
    auto key = capture_key(snapshot);
    if (!key || std::string(capture_item_prefix) + *key != item_id)
        return ampora::fail("The capture's identity does not match its stored metadata");
    return snapshot;
}

}
