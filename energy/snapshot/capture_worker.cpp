// The failure of a capture worker that ended abnormally.
#include "energy/snapshot/capture_worker.h"

namespace quillon_lib::energy_snapshot {

std::string worker_stopped_text(std::string_view label)
{
    return "The " + std::string(label) + " stopped unexpectedly.";
}

}
