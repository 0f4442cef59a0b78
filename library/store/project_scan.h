// The walk of a project's three top folders and what it takes from each file found.
#pragma once

#include "library/files/dir.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::library::store {

// Subfolders below a top folder are walked to this depth and no deeper.
inline constexpr int folder_depth_limit = 64;

// One file found by the walk, with everything taken from its one status call. The texts made from
// the status are left empty by the walk and written by `describe`: telling whether two walks found
// the same files needs only the statuses.
struct ScannedFile {
    std::string path;
    std::string identity;
    std::string revision;
    // Deliverables only: birth and modification times, RFC 3339 with milliseconds.
    std::optional<std::string> created;
    std::optional<std::string> modified;
    std::string_view kind;
    files::Status status;
    bool openable = false;
};

// Writes the file's identity, revision and, for a deliverable, its times.
void describe(ScannedFile& file);

// What the walk of a project's three top folders found: its files in walk order, its subfolders.
struct ProjectScan {
    std::vector<ScannedFile> files;
    std::vector<std::string> folders;
};

// Walks the project's Sources, Sessions and Deliverables folders; room is made for the number of
// files the last walk found.
[[nodiscard]] ampora::Result<ProjectScan> scan_project(const files::Dir& project, size_t expected_files = 0);
enum class ScanChange { Same, Changed };
// Whether the walk also sweeps the temporaries of writes killed in an earlier run from the capture
// folders it reads (Sources/Captures/<key>), as the start's sweep would have read them all again.
enum class CaptureSweep { No, Yes };
// The same walk written over an earlier one, whose files and folders keep their room (and their
// descriptions, where found as they were): answers whether it found the same folders and the same
// files, each with the same status, in the same order.
[[nodiscard]] ampora::Result<ScanChange> scan_project(
    const files::Dir& project, ProjectScan& scan, CaptureSweep sweep = CaptureSweep::No);

// A walk held between listings in a few bytes a file: what tells whether a later walk finds the
// same folders and the same files, each with the same status, in the same order, and nothing
// more. A walk kept whole holds its texts for every file of a library of years of captures.
struct WalkRecord {
    // Each file's kind, whether it is openable, its status and its path.
    std::string files;
    // Each folder's path.
    std::string folders;
    size_t file_count = 0;
};

[[nodiscard]] WalkRecord record_of(const ProjectScan& scan);
// Walks the project's folders as scan_project does, keeping nothing: whether it found what the
// record holds. It stops at the first difference.
[[nodiscard]] ampora::Result<ScanChange> walk_against(
    const files::Dir& project, const WalkRecord& record, CaptureSweep sweep = CaptureSweep::No);

}
