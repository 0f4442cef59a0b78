// Pane names, labels and titles, the reader-label rule, zoom and the broken-workspace test.
#include "app/panel_windows/desktop.h"

#include <algorithm>

namespace quillon_lib::panel_windows {

namespace {

struct PaneNames {
    Pane pane;
    std::string_view word;
    std::string_view label;
    std::string_view title;
};

// The rows must stand in the order of the Pane enumerators, because names_of uses the enum value
// as the index. A new pane needs its row at the matching place and a larger array size.
constexpr std::array<PaneNames, 5> pane_names = { {
    { Pane::Canvas, "canvas", "pane-canvas", "Data Canvas" },
    { Pane::Item, "item", "pane-item", "Preview" },
    { Pane::Chat, "chat", "pane-chat", "Agent" },
    { Pane::Deliverables, "deliverables", "pane-deliverables", "Deliverables" },
    { Pane::Visualization, "visualization", "pane-visualization", "Visualization" },
} };

const PaneNames& names_of(Pane pane) { return pane_names[static_cast<size_t>(pane)]; }

}

std::string_view pane_word(Pane pane) { return names_of(pane).word; }
std::string_view pane_label(Pane pane) { return names_of(pane).label; }
std::string_view pane_title(Pane pane) { return names_of(pane).title; }

std::optional<Pane> pane_from_word(std::string_view word)
{
    for (auto& names : pane_names)
        if (names.word == word)
            return names.pane;
    return std::nullopt;
}

std::optional<Pane> pane_from_label(std::string_view label)
{
    for (auto& names : pane_names)
        if (names.label == label)
            return names.pane;
    return std::nullopt;
}

bool is_panel_label(std::string_view label) { return pane_from_label(label).has_value(); }

// Removes one URN prefix or one pair of braces and leaves the remaining forms to Uuid::parse. The
// two are alternatives, so braces after a URN prefix are not removed.
ampora::Result<ampora::Uuid> parse_any_uuid(std::string_view text)
{
    constexpr std::string_view urn = "urn:uuid:";
    // The size test comes first because std::equal reads as many characters of the text as the
    // prefix has. Letter case in the prefix is ignored, so "URN:UUID:" is accepted too.
    if (text.size() > urn.size() && std::equal(urn.begin(), urn.end(), text.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        }))
        text.remove_prefix(urn.size());
    else if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, text.size() - 2);
    return ampora::Uuid::parse(text);
}

bool is_reader_label(std::string_view label)
{
    constexpr std::string_view prefix = "reader-";
    // The prefix must match exactly, including case. A bare "reader-" leaves an empty text for the
    // UUID parser.
    return label.starts_with(prefix) && parse_any_uuid(label.substr(prefix.size())).has_value();
}

int32_t Desktop::change_zoom(int32_t delta)
{
    std::lock_guard lock(m_zoom_mutex);
    // The sum is clamped, not refused: level 7 with a delta of 3 gives 8.
    m_zoom_level = delta == 0 ? 0 : std::clamp(m_zoom_level + delta, min_zoom_level, max_zoom_level);
    return m_zoom_level;
}

int32_t Desktop::zoom_level() const
{
    std::lock_guard lock(m_zoom_mutex);
    return m_zoom_level;
}

bool Desktop::try_is_broken()
{
    // Waiting here could deadlock, since the lock's holder may itself be waiting for the UI
    // thread. A busy lock therefore answers false, which does not prove that the workspace is
    // whole.
    std::unique_lock lock(m_record_mutex, std::try_to_lock);
    return lock.owns_lock() && m_record.has_value();
}

}
