// The two removal records a project index keeps while a deletion is unfinished.
#pragma once

#include "library/files/dir.h"
#include "platform/json/record_reader.h"
#include "platform/uuid/uuid.h"

#include <string>

namespace quillon_lib::library::store {

// The record reading helpers the store's files share.
namespace record = ampora::json::record;

namespace capture_deletion {

// One file of a stored capture, in "Sources/Captures/<key>/<name>", whose removal is unfinished.
struct Removal {
    std::string key;
    std::string name;
    std::string revision;
    ampora::Uuid stage;

    // Deletes the file through remove_revision and the capture's folder once it is empty.
    [[nodiscard]] ampora::Result<void> finish(const files::Dir& captures) const;
};

// True for a capture id: optionally "day-<YYYY-MM-DD>-", then a UTC time "%Y-%m-%dT%H-%M-%S%.fZ".
[[nodiscard]] bool key_valid(std::string_view key);

}

namespace deliverable_deletion {

// One deliverable file whose removal is unfinished.
struct Removal {
    std::string path;
    std::string revision;
    ampora::Uuid stage;

    // Deletes the file if it still has the recorded revision; a missing folder counts as done.
    [[nodiscard]] ampora::Result<void> finish(const files::Dir& project) const;
};

}

record::Read<capture_deletion::Removal> read_capture_removal(const ampora::json::Value& value, const record::Path& at);
record::Read<deliverable_deletion::Removal> read_deliverable_removal(
    const ampora::json::Value& value, const record::Path& at);
ampora::json::Value to_json(const capture_deletion::Removal& removal);
ampora::json::Value to_json(const deliverable_deletion::Removal& removal);

}
