// The rule by which a capture's day index stands for the capture's file: made for the file as it
// is (its fingerprint), else for a file of exactly its bytes (size and digest). A library copied
// or restored from backup has new inodes and times; its captures are then known by reading their
// bytes, which costs a small part of parsing them.
#pragma once

#include "library/files/dir.h"
#include "library/files/status.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::library::energy::history {

// A capture file's bytes, read whole.
struct CaptureRead {
    // The file as it was when the read began.
    files::Status status;
    std::string bytes;
    // Whether the file held still while it was read; only then may an index name it.
    bool settled = false;
};

// Fails with the reason when the file cannot be read.
[[nodiscard]] ampora::Result<CaptureRead> read_capture(const files::Dir& folder, std::string_view leaf);

// A capture as met beside its day index.
struct CaptureBeside {
    // The stored index, when it stands for the file, and its text as stored.
    std::optional<ampora::json::Value> index;
    std::string index_text;
    // The file as it was when the index was known to stand for it by its size and digest alone (the
    // index was not made for the file's fingerprint); its bytes are not kept.
    std::optional<files::Status> known_by_bytes;
    // The file's bytes, when no usable index stands for the file.
    std::optional<CaptureRead> read;

    // The stored index named for the file as it is, when the index was known by the bytes only;
    // to be written back so that the next request knows the file by its fingerprint.
    [[nodiscard]] std::optional<std::string> renamed_index() const;
};

// The capture's files, when the caller opened them ahead of the check (and asked the disk for
// them); what is not opened here is opened by the check.
struct OpenedAhead {
    std::optional<files::File> index;
    std::optional<files::File> capture;
};

// The capture `leaf` of `folder` and its index. `revision` is the file's fingerprint a moment ago
// when the caller knows it; `usable` says whether the index holds what the caller takes from it
// (an index that does not is no index). The bytes are read only when no usable index was made for
// the file's fingerprint: through a small buffer to check them against the index's size and digest,
// and whole when no index stands for them. Fails with the reason when they cannot be read.
[[nodiscard]] ampora::Result<CaptureBeside> capture_beside(const files::Dir& folder, std::string_view leaf,
    std::string_view item_id, const std::optional<std::string>& revision,
    const std::function<bool(const ampora::json::Value& index)>& usable, OpenedAhead ahead = {});

}
