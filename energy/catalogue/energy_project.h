// The library project that holds every energy capture, found or made on first use.
#pragma once

#include "library/files/dir.h"
#include "library/store/library.h"
#include "library/store/snapshot.h"
#include "platform/error.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::library::energy {

// The energy project's research chat.
inline constexpr std::string_view chat_item_id = "disk-item-energy-chat";

struct ProjectLibrary {
    std::string project;
    // The snapshot the project was found in (after a creation, the one the creation answered).
    store::Snapshot snapshot;
};

// The project of the research chat, else of the first capture item, else the first project named
// "European energy", else a new "European energy" project coloured green.
[[nodiscard]] ampora::Result<ProjectLibrary> project_library(store::Library& library);

// When the indexes could not say what the library holds, as when every file's identity is new
// after a restore: lists the library as library_info does, which brings each index up to its files
// and keeps the listing, so that the library_info the page asks next only checks it against a
// walk. False when the listing failed, which leaves the choice to a whole snapshot that says why.
[[nodiscard]] bool bring_indexes_up_to_date(store::Library& library);

// The same for jobs that read captures only: the snapshot holds just the chat item and the capture
// items, or with `open_id` that one capture and its country items, read from the indexes when they
// still match the files, or once brought up to date, so a large library is not walked each time (a
// whole snapshot otherwise).
[[nodiscard]] ampora::Result<ProjectLibrary> capture_library(
    store::Library& library, std::optional<std::string_view> open_id = std::nullopt);

// The project `project_library` finds (or makes), found from the indexes where they name it: the
// chat's project, else the project of the first capture, each checked against its file (which a
// restored library's new identities pass), so that no folder of the captures is walked.
[[nodiscard]] ampora::Result<std::string> energy_project_id(store::Library& library);

// The chat item and the capture items, or with `open_id` that one capture and its country items,
// read from the indexes; none when they may not match the files and only a whole snapshot can say.
[[nodiscard]] ampora::Result<std::optional<store::Snapshot>> indexed_captures(
    store::Library& library, std::optional<std::string_view> open_id);

// The energy project's folder, opened without creating anything.
[[nodiscard]] ampora::Result<files::Dir> project_dir(const store::Library& library, std::string_view project);

}
