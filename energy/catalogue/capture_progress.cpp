/*
 * Builds the events that tell the pages how a capture is going and that the capture list changed.
 * Both go through one sender that swallows exceptions, so a failed send never reaches the capture.
 * The progress callback owns its day and source text but holds the application by reference, so
 * the application must outlive it.
 */
#include "energy/catalogue/capture_progress.h"

namespace quillon_lib::library::energy {

namespace {

void emit_quietly(ampora::shell::Application& app, std::string_view event, const ampora::json::Value& payload)
{
    try {
        app.emit(event, payload);
    } catch (...) {
        // The event is a courtesy to the pages; the capture goes on without it.
    }
}

}

ampora::json::Value progress_payload(uint32_t completed, std::string_view day, std::string_view source, uint32_t total)
{
    // Members are added in the order the pages' text is expected to show, which the test compares
    // byte for byte.
    ampora::json::Value payload = ampora::json::Value::object();
    payload["completed"] = completed;
    payload["date"] = day;
    payload["source"] = source;
    payload["total"] = total;
    return payload;
}

energy_snapshot::dated::entsoe_process::ProgressCallback capture_progress(
    ampora::shell::Application& app, std::string day, std::string source)
{
    return [&app, day = std::move(day), source = std::move(source)](uint32_t completed, uint32_t total) {
        emit_quietly(app, capture_progress_event, progress_payload(completed, day, source, total));
    };
}

void snapshots_changed(ampora::shell::Application& app)
{
    emit_quietly(app, snapshots_changed_event, ampora::json::Value::object());
}

}
