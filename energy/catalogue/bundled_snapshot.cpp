// The built-in capture, built into the program from energy/catalogue/data.
#include "energy/catalogue/bundled_snapshot.h"

#include "energy/catalogue/capture_key.h"
#include "energy/records/snapshot_json.h"
#include "platform/embed/embedded_file.h"

#include <cstdio>
#include <cstdlib>

AMPORA_EMBED_FILE(ampora_bundled_snapshot, AMPORA_CATALOGUE_DATA "/bundled-snapshot.json");

namespace quillon_lib::library::energy {

std::string_view bundled_text() { return AMPORA_EMBEDDED_BYTES(ampora_bundled_snapshot); }

ampora::Result<energy_snapshot::EnergySnapshot> bundled_snapshot()
{
    auto snapshot = energy_snapshot::read_snapshot(bundled_text());
    if (!snapshot)
        return ampora::fail("Could not read the bundled energy snapshot: " + snapshot.error().message);
    return snapshot;
}

// A fault in the program's own data: nothing sensible can go on without it.
[[noreturn]] static void stop(const char* expected)
{
    std::fprintf(stderr, "%s\n", expected);
    std::abort();
}

const std::string& bundled_id::ID()
{
    static const std::string id = [] {
        auto snapshot = energy_snapshot::read_snapshot(bundled_text());
        if (!snapshot)
            stop("valid bundled snapshot");
        auto key = capture_key(*snapshot);
        if (!key)
            stop("valid bundled timestamp");
        return std::string(capture_item_prefix) + *key;
    }();
    return id;
}

}
