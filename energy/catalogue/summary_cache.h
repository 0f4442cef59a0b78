// Catalogue entries kept between listings, by library root, item id and the stored file's
// fingerprint, and served only while the fingerprint still holds: reading every capture again
// for each listing would make the list wait on gigabytes of unchanged JSON.
#pragma once

#include "energy/catalogue/catalogue.h"
#include "library/files/dir.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace quillon_lib::library::energy {

// Device, inode, size, and the modification and status-change times in seconds and nanoseconds:
// any rewrite, replacement or rename of the file changes at least one of them.
using Fingerprint = std::array<int64_t, 7>;

[[nodiscard]] Fingerprint fingerprint_of(const files::Status& status);

// The fingerprint of the regular file `parent` names; none when it is gone or no regular file.
[[nodiscard]] std::optional<Fingerprint> file_fingerprint(const files::Parent& parent);

class SummaryCache {
public:
    // The one cache of the process.
    static SummaryCache& shared();

    // The entry as it was read, its archive mark not yet applied.
    [[nodiscard]] std::optional<SnapshotEntry> find(
        const std::string& root, const std::string& id, const Fingerprint& print) const;
    void keep(const std::string& root, const std::string& id, const Fingerprint& print, SnapshotEntry entry);
    // Forgets what the root no longer lists.
    void retain(const std::string& root, const std::vector<std::string>& ids);

    // Keeps the entries in this folder too, so the first listing after a start is as quick as a
    // repeat; what the folder holds is read the first time it is named.
    void use_folder(const std::filesystem::path& folder);
    // Writes the entries to the folder when they changed since they were last written or read.
    void save();

private:
    void load();

    mutable std::mutex m_mutex;
    std::map<std::string, std::unordered_map<std::string, std::pair<Fingerprint, SnapshotEntry>>> m_roots;
    std::optional<std::filesystem::path> m_folder;
    bool m_changed = false;
};

// The value form read back, or none when the value is not one.
[[nodiscard]] std::optional<SnapshotEntry> entry_from_value(const ampora::json::Value& value);

}
