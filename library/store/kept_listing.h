// The last listing of a library kept in the cache folder between runs, so that the first listing
// after a start is as quick as a repeat: its text and what each project's part was made from (the
// index's revision token, the workflows, the record of the walk). It is read back only whole and
// then serves as the run's last listing does, each part only while its project's index, workflows
// and walk are as they were; anything else is built again. The folder's file is only ever a copy.
#pragma once

#include "library/store/listing.h"

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace quillon_lib::library::store {

// What the file holds besides the listing's text: every part of the listing, and the head that
// goes before the text and the parts, which says how long each is and holds a digest of each.
[[nodiscard]] std::string kept_listing_parts(const std::filesystem::path& root, const Listing& listing);
[[nodiscard]] std::string kept_listing_head(std::string_view text, std::string_view parts);
struct KeptHead {
    uint64_t text_size = 0;
    uint64_t text_digest = 0;
    uint64_t parts_size = 0;
    uint64_t parts_digest = 0;
};
// How many bytes the head takes, and what it says; none when the bytes are no head of this layout.
[[nodiscard]] size_t kept_head_size();
[[nodiscard]] std::optional<KeptHead> read_kept_head(std::string_view head);
// The listing a file of `root` holds, read as its head says; none unless both digests hold.
[[nodiscard]] std::optional<Listing> read_kept_listing(
    const KeptHead& head, std::string text, std::string_view parts, const std::filesystem::path& root);

// The name of the file that keeps the listing of `root`, in the cache folder's "library-listings".
[[nodiscard]] std::string kept_listing_name(const std::filesystem::path& root);

class ListingKeeper {
public:
    explicit ListingKeeper(std::filesystem::path folder);
    ~ListingKeeper();
    ListingKeeper(const ListingKeeper&) = delete;
    ListingKeeper& operator=(const ListingKeeper&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }
    // The listing the folder keeps for `root`, waiting first for one still being written.
    [[nodiscard]] std::optional<Listing> read(const std::filesystem::path& root);
    // Writes the listing on a thread of its own, which runs only while nothing else of the process
    // wants the processor: the answer it came with goes first. A later listing handed over before
    // the writing began replaces it.
    void keep(const std::filesystem::path& root, const Listing& listing);
    // Returns once what was handed over is written or given up.
    void wait();

private:
    struct Kept {
        std::string name;
        std::string parts;
        std::shared_ptr<const std::string> text;
    };

    void run(std::stop_token stop);

    std::filesystem::path m_folder;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::optional<Kept> m_waiting;
    bool m_writing = false;
    // Last, so that it stops and is joined before what it writes goes.
    std::jthread m_thread;
};

}
