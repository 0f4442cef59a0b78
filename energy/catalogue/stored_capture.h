// One capture in the energy project: the batch of library rows that stores it, and reading a
// stored or cited capture back with its identity checked.
#pragma once

#include "energy/records/snapshot.h"
#include "library/files/dir.h"
#include "library/files/parent_folders.h"
#include "library/store/library.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillon_lib::library::energy {

// Writes the day index of a capture just stored, beside its file: the folder holding it, the
// capture item id, the file's status and bytes as read and the capture.
using DayIndexer = std::function<ampora::Result<void>(const files::Dir& folder, std::string_view item_id,
    const files::Status& status, std::string_view bytes, const energy_snapshot::EnergySnapshot& capture)>;

enum class ChatRow { Without, With };

// The "<code>.json" of one country of a capture, keys in byte order at every level.
[[nodiscard]] std::string country_file(
    const energy_snapshot::EnergySnapshot& capture, const energy_snapshot::Country& country);

// The rows of one capture, its countries and, when asked, the project's research chat.
[[nodiscard]] ampora::Result<std::vector<store::Row>> capture_rows(
    std::string_view project_id, const energy_snapshot::EnergySnapshot& capture, ChatRow chat);

// Stores the capture as one batch and answers the new library snapshot. The day index is written
// only while the stored file is still the one the snapshot read; any trouble with it is ignored.
[[nodiscard]] ampora::Result<store::Snapshot> add_capture(store::Library& library, std::string_view project_id,
    const store::Snapshot& before, const energy_snapshot::EnergySnapshot& capture, ChatRow chat,
    const DayIndexer& index_days);

// Writes the day index of the capture just stored as `item_id`, while its file is still the one
// `after` read; any trouble with it is ignored.
void index_stored(const store::Library& library, std::string_view project_id, const store::Snapshot& after,
    const std::string& item_id, const energy_snapshot::EnergySnapshot& capture, const DayIndexer& index_days);

// The folder holding the stored file of a capture, and its name there.
[[nodiscard]] ampora::Result<files::Parent> capture_parent(
    const files::Dir& project, const std::unordered_map<std::string, std::string>& paths, std::string_view item_id);
// The same, for one capture of many met in turn.
[[nodiscard]] ampora::Result<files::Parent> capture_parent(
    files::ParentFolders& folders, const std::unordered_map<std::string, std::string>& paths, std::string_view item_id);

[[nodiscard]] ampora::Result<energy_snapshot::EnergySnapshot> read_capture(
    const files::Dir& project, const std::unordered_map<std::string, std::string>& paths, std::string_view item_id);

// The capture's file opened under the library lock, when it lies in the citing project's Sources.
[[nodiscard]] ampora::Result<files::File> cited_file(
    store::Library& library, std::string_view project_id, std::string_view item_id);

// Reads the opened file without the lock; a file that changed during the read is refused.
[[nodiscard]] ampora::Result<energy_snapshot::EnergySnapshot> read_cited_file(
    files::File file, std::string_view item_id);

}
