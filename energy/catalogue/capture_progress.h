// The progress of a running capture, sent to every page as it is reported.
#pragma once

#include "energy/snapshot/entsoe_process.h"
#include "platform/json/json.h"
#include "platform/shell/application.h"

#include <cstdint>
#include <string>

namespace quillon_lib::library::energy {

inline constexpr std::string_view capture_progress_event = "energy-capture-progress";
inline constexpr std::string_view snapshots_changed_event = "energy-snapshots-changed";

// {"completed", "date", "source", "total"} in that order.
[[nodiscard]] ampora::json::Value progress_payload(
    uint32_t completed, std::string_view day, std::string_view source, uint32_t total);

// Sends one progress event per report; a page that cannot be reached holds no capture back.
[[nodiscard]] energy_snapshot::dated::entsoe_process::ProgressCallback capture_progress(
    ampora::shell::Application& app, std::string day, std::string source);

// Tells every page the capture list changed; a failure to send is ignored.
void snapshots_changed(ampora::shell::Application& app);

}
