// The window workspace state: the shared zoom level, the broken-workspace record, the five panes
// and the window labels they live in.
#pragma once

#include "platform/error.h"
#include "platform/shell/window_system.h"
#include "platform/uuid/uuid.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::panel_windows {

enum class Pane {
    Canvas,
    Item,
    Chat,
    Deliverables,
    Visualization,
};

inline constexpr std::array<Pane, 5> all_panes
    = { Pane::Canvas, Pane::Item, Pane::Chat, Pane::Deliverables, Pane::Visualization };

std::string_view pane_word(Pane pane);
std::string_view pane_label(Pane pane);
std::string_view pane_title(Pane pane);
std::optional<Pane> pane_from_word(std::string_view word);
std::optional<Pane> pane_from_label(std::string_view label);

// Exactly the five pane labels.
bool is_panel_label(std::string_view label);
// "reader-" followed by a UUID in any standard text form.
bool is_reader_label(std::string_view label);
// A UUID written hyphenated, as 32 digits, braced or as a URN.
ampora::Result<ampora::Uuid> parse_any_uuid(std::string_view text);

struct PaneGeometry {
    ampora::shell::PhysicalPosition outer_position;
    ampora::shell::PhysicalSize outer_size;
    double inner_logical_width = 0;
    double inner_logical_height = 0;
};

// What the main window looked like before the workspace was broken.
struct Frame {
    std::string title;
    ampora::shell::PhysicalPosition outer_position;
    ampora::shell::PhysicalSize inner_size;
    std::map<std::string, PaneGeometry> saved;
    bool maximized = false;
    bool fullscreen = false;
};

inline constexpr int32_t min_zoom_level = -4;
inline constexpr int32_t max_zoom_level = 8;

class Desktop {
public:
    // 0 sets the level back to 0; any other delta moves it, kept within -4 to 8. Gives the new level.
    int32_t change_zoom(int32_t delta);
    int32_t zoom_level() const;
    double zoom_factor() const { return factor_for(zoom_level()); }
    static double factor_for(int32_t level) { return 1.0 + level / 10.0; }

    // Task threads hold this across requests to the UI thread; the UI thread only ever tries it.
    std::mutex& record_mutex() { return m_record_mutex; }
    // Only with record_mutex() held.
    std::optional<Frame>& record() { return m_record; }

    // For the UI thread: broken only if the lock was free and the record is present.
    bool try_is_broken();

private:
    mutable std::mutex m_zoom_mutex;
    int32_t m_zoom_level = 0;
    std::mutex m_record_mutex;
    std::optional<Frame> m_record;
};

}
