// A project's reviewed changes to the inventory: proposals, reviews and the catalogue they make.
#pragma once

#include "energy/catalogue/infrastructure/asset.h"
#include "energy/catalogue/infrastructure/edition.h"
#include "energy/catalogue/infrastructure/source_switches.h"
#include "platform/time/clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::library::infrastructure {

inline constexpr std::string_view state_pending = "pending";
inline constexpr std::string_view state_accepted = "accepted";
inline constexpr std::string_view state_dismissed = "dismissed";

struct Change {
    std::string id;
    Asset asset;
    std::optional<Asset> before;
    std::optional<std::string> reviewedAt;
    uint32_t expected = 0;
    // Stored as the proposer wrote it, untrimmed.
    std::string reason;
    std::string session;
    std::string proposedAt;
    // Kept as read: a state this version does not know is neither reviewable nor counted.
    std::string state;
};

enum class Review { Dismiss, Accept };

// The visible inventory: every id's current record, referenced from the editions or the changes.
using Catalogue = std::map<std::string_view, std::reference_wrapper<const Asset>>;

// The three editions a catalogue is laid over: the built-in ones, or a test's own.
struct EditionSet {
    const Edition& main;
    const Edition& repd;
    const Edition& offshore_wind;
};

struct Revisions {
    std::vector<Change> changes;

    // The number of accepted changes of the id.
    [[nodiscard]] uint32_t revision(std::string_view id) const;
    // The last accepted change's record, else the edition's, else none.
    [[nodiscard]] const Asset* current(std::string_view id) const;

    // Adds a pending change, or finds the identical pending one; answers its id. The caller writes.
    [[nodiscard]] ampora::Result<std::string> propose(Asset asset, uint32_t expected, std::string_view reason,
        std::string_view session, const ampora::Clock& clock = ampora::Clock::system());
    // Accepts or dismisses a pending change. The caller writes.
    [[nodiscard]] ampora::Result<void> review(
        std::string_view id, Review review, const ampora::Clock& clock = ampora::Clock::system());
    // The editions the switches allow with every accepted change of a switched-on source laid over them.
    [[nodiscard]] Catalogue catalogue(const SourceSwitches& switches) const;
    [[nodiscard]] Catalogue catalogue(const SourceSwitches& switches, const EditionSet& editions) const;
};

// "2026-12-17T09:30:00.120+00:00": UTC with as many groups of three fraction digits as the moment needs.
[[nodiscard]] std::string change_time(std::chrono::system_clock::time_point moment);

}
