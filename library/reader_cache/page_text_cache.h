// The PDF page-text cache: pages of extracted text stored per PDF item and per content digest in
// the project's metadata folder, served only while the original on disk is still the file the
// page read.
#pragma once

#include "library/reader_cache/pdf_page.h"
#include "library/store/library.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillon_lib::library::reader_cache {

using ampora::Result;

// A reply stays below the transport's 16 MiB frame with room for its wrapping.
inline constexpr size_t reply_budget = 16'777'186;

struct PdfText {
    std::vector<PdfPage> pages;
    std::optional<uint32_t> next_after;

    [[nodiscard]] ampora::json::Value to_json() const;
};

// The state of the original a check was made against.
struct Fingerprint {
    std::string revision;
    files::Timestamp changed;
    uint64_t size = 0;

    bool operator==(const Fingerprint& other) const
    {
        return revision == other.revision && changed.seconds == other.changed.seconds
            && changed.nanoseconds == other.changed.nanoseconds && size == other.size;
    }
};

// Checks the digest's form (64 lower-case hexadecimal characters) and answers the SHA-256 of the id.
[[nodiscard]] Result<std::string> source_key(std::string_view item_id, std::string_view digest);
[[nodiscard]] std::string hex_hash(std::string_view bytes);

[[nodiscard]] Result<Fingerprint> current_fingerprint(const store::PdfSource& source, std::string_view revision);
// The name in the folder must still open as the same regular file, unchanged.
[[nodiscard]] Result<void> assert_current(const store::PdfSource& source, const Fingerprint& fingerprint);
// Hashes the open file, unless this very state was hashed lately, and compares with `digest`.
[[nodiscard]] Result<void> verify_digest(
    const Fingerprint& fingerprint, const store::PdfSource& source, std::string_view digest);

// "pdf-page-text-v1/<key>/<digest>" under the metadata folder; absent when missing and not created.
[[nodiscard]] Result<std::optional<files::Dir>> cache_dir(
    const files::Dir& nightly, std::string_view key, std::string_view digest, files::Create create);
// The cached pages after `after_page`, in page order, as many as fit in `budget` bytes of JSON.
[[nodiscard]] Result<PdfText> read_pages(const files::Dir& folder, std::string_view key, std::string_view digest,
    uint32_t after_page, size_t budget = reply_budget);

[[nodiscard]] Result<PdfText> pdf_text(store::Library& library, std::string_view item_id, std::string_view revision,
    std::string_view digest, uint32_t after_page, size_t budget = reply_budget);
[[nodiscard]] Result<void> save_pdf_page(store::Library& library, std::string_view item_id, std::string_view revision,
    std::string_view digest, const PdfPage& page);

}
