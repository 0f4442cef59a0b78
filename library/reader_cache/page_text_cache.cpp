// Reading and storing cached PDF page text after proving the original unchanged.
#include "library/reader_cache/page_text_cache.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <deque>
#include <mutex>
#include <unistd.h>

namespace quillon_lib::library::reader_cache {

using ampora::fail;
using ampora::json::Value;

namespace {

// Keeps the extracted text of PDF pages as one JSON file per page, in folders named after a hash
// of the item id and the content digest, and serves it back within a byte budget. Reading and
// saving both match the open original to the caller's revision and prove its digest before they
// touch a page file, then check once more that the name still leads to the same state. Because
// hashing a large original is slow, computed digests are remembered across calls by file state.
constexpr const char* cache_root = "pdf-page-text-v1";
constexpr const char* original_changed = "The PDF original changed";
constexpr uint64_t original_limit = 268'435'456;
// Used for saving and for reading alike, so that a page that could be saved is not passed over
// later for its size.
constexpr size_t page_file_limit = 524'288;
constexpr size_t hash_chunk = 65'536;
constexpr size_t memo_size = 16;

// Contents already hashed, by the state of the file they were hashed in; oldest first.
struct VerifiedDigests {
    // Guards pairs, which calls on different threads share.
    std::mutex mutex;
    std::deque<std::pair<Fingerprint, std::string>> pairs;
};

VerifiedDigests& verified_digests()
{
    static VerifiedDigests memo;
    return memo;
}

std::string hex(const unsigned char* bytes, size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Reads through the open descriptor with pread, which leaves its file offset alone, and holds one
// chunk in memory at a time.
Result<std::string> hash_file(const store::PdfSource& source, uint64_t size)
{
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::string chunk(hash_chunk, '\0');
    // One byte more than the size is asked for, so that a file that grew is noticed.
    uint64_t wanted = size + 1;
    uint64_t offset = 0;
    while (offset < wanted) {
        // For a file of 65,536 bytes wanted is 65,537: one full chunk is read, then one byte is
        // asked for, and an unchanged file answers 0.
        size_t ask = static_cast<size_t>(std::min<uint64_t>(hash_chunk, wanted - offset));
        ssize_t got = ::pread(source.file.fd(), chunk.data(), ask, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ampora::fail_os();
        if (got == 0)
            break;
        crypto_hash_sha256_update(
            &state, reinterpret_cast<const unsigned char*>(chunk.data()), static_cast<size_t>(got));
        offset += static_cast<uint64_t>(got);
    }
    // A file that grew ends at size + 1 and one that shrank ends below size; either way the digest
    // would not belong to the fingerprint.
    if (offset != size)
        return fail(original_changed, ampora::ErrorKind::Stale);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return hex(digest, sizeof digest);
}

// n for "<n>.json" with n in canonical decimal from 1 to 20,000.
std::optional<uint32_t> page_file_number(std::string_view name)
{
    if (!name.ends_with(".json"))
        return std::nullopt;
    std::string_view digits = name.substr(0, name.size() - 5);
    // Refusing a leading zero leaves one file name for each page: 7.json counts, 07.json and
    // 0.json do not. Five digits also cannot overflow the number.
    if (digits.empty() || digits.size() > 5 || digits[0] == '0')
        return std::nullopt;
    uint32_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops at the first character that is not a digit, so 12a.json leaves end short
    // and is refused.
    if (error != std::errc() || end != digits.data() + digits.size() || number > last_page)
        return std::nullopt;
    return number;
}

// Answers a page only if the record agrees with where it was found: the same key and digest as its
// folders and the same number as its file name. A file copied from another item or renamed to
// another page is therefore not served.
std::optional<PdfPage> saved_page(std::string_view text, std::string_view key, std::string_view digest, uint32_t number)
{
    auto value = ampora::json::read(text);
    if (!value || !value->is_object())
        return std::nullopt;
    std::string source;
    std::string saved_digest;
    std::optional<PdfPage> page;
    auto read = ampora::json::record::members(*value, "struct SavedPage", {}, { "source", "digest", "page" },
        [&](std::string_view name, const Value& member,
            const ampora::json::record::Path& at) -> ampora::json::record::Read<void> {
            if (name == "source")
                source = TRY(ampora::json::record::text(member, at));
            else if (name == "digest")
                saved_digest = TRY(ampora::json::record::text(member, at));
            else if (name == "page")
                page = TRY(read_page(member, at));
            return {};
        });
    if (!read || source != key || saved_digest != digest || page->number != number || !page->validate())
        return std::nullopt;
    return page;
}

}

Value PdfText::to_json() const
{
    Value list = Value::array();
    for (const auto& page : pages)
        list.push_back(page.to_json());
    Value text = Value::object();
    text["pages"] = std::move(list);
    // Null when reading did not stop at a page after which to go on; otherwise the number to pass
    // as after_page next time.
    text["nextAfter"] = next_after ? Value(*next_after) : Value(nullptr);
    return text;
}

std::string hex_hash(std::string_view bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return hex(digest, sizeof digest);
}

// Hashing the item id gives a folder name of fixed length without separators, whatever the id
// holds. The digest becomes a folder name as it stands, so its form is checked here. Upper-case
// digits are refused because hex() writes lower case and digests are compared as text.
Result<std::string> source_key(std::string_view item_id, std::string_view digest)
{
    bool valid = digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    if (!valid)
        return fail("Invalid PDF content hash");
    return hex_hash(item_id);
}

// Ties the open file to the state the caller knew by its revision, and bounds the size before
// anything is hashed. The name is checked as well, since the descriptor alone would not show that
// another file has taken its place.
Result<Fingerprint> current_fingerprint(const store::PdfSource& source, std::string_view revision)
{
    auto status = TRY(files::status_of(source.file.fd()));
    std::string token = files::token(status);
    if (token != revision)
        return fail(original_changed, ampora::ErrorKind::Stale);
    if (status.size > original_limit)
        return fail("Original file exceeds 256 MiB");
    Fingerprint fingerprint { std::move(token), status.changed, status.size };
    TRY(assert_current(source, fingerprint));
    return fingerprint;
}

// Opens the name afresh from its folder, because after a rename the source's own descriptor still
// refers to the old file. A name that cannot be opened counts as changed.
Result<void> assert_current(const store::PdfSource& source, const Fingerprint& fingerprint)
{
    auto file = source.folder.file(source.name);
    if (!file)
        return fail(original_changed, ampora::ErrorKind::Stale);
    auto status = TRY(files::status_of(file->fd()));
    if (!(Fingerprint { files::token(status), status.changed, status.size } == fingerprint))
        return fail(original_changed, ampora::ErrorKind::Stale);
    return {};
}

Result<void> verify_digest(const Fingerprint& fingerprint, const store::PdfSource& source, std::string_view digest)
{
    auto& memo = verified_digests();
    std::optional<std::string> known;
    {
        std::lock_guard lock(memo.mutex);
        for (const auto& [seen, seen_digest] : memo.pairs) {
            if (seen == fingerprint) {
                // Copied, so that the entry may be dropped by another call once the lock is
                // released.
                known = seen_digest;
                break;
            }
        }
    }
    if (!known) {
        // Hashing runs without the memo's lock; only the library lock is held.
        known = TRY(hash_file(source, fingerprint.size));
        // The file may have changed while it was being read; without this check a digest of mixed
        // contents would be remembered under the earlier state.
        TRY(assert_current(source, fingerprint));
        std::lock_guard lock(memo.mutex);
        if (memo.pairs.size() >= memo_size)
            memo.pairs.pop_front();
        // Stored before the comparison below, since the digest is right for this file state even
        // when the caller's is not.
        memo.pairs.emplace_back(fingerprint, *known);
    }
    if (*known != digest)
        return fail("The PDF content hash does not match the original");
    return {};
}

// Goes down one level at a time: the cache root, the key, the digest. With Create::No a missing
// level gives an empty result and not an error, so the caller can tell an empty cache from a
// failure.
Result<std::optional<files::Dir>> cache_dir(
    const files::Dir& nightly, std::string_view key, std::string_view digest, files::Create create)
{
    const files::Dir* parent = &nightly;
    std::optional<files::Dir> current;
    for (std::string_view name : { std::string_view(cache_root), key, digest }) {
        if (!TRY(parent->exists(name))) {
            if (create == files::Create::No)
                return std::optional<files::Dir>();
            TRY(parent->mkdir(name));
            TRY(parent->sync());
        }
        std::optional<files::Dir> next;
        if (create == files::Create::Yes && name == cache_root)
            next = TRY(parent->sub(name));
        else
            next = TRY(parent->sub_if_present(name));
        if (!next)
            return std::optional<files::Dir>();
        // From the second round on, parent points into current, so the next level is opened into
        // its own variable before current is replaced.
        current = std::move(next);
        parent = &*current;
    }
    return current;
}

Result<PdfText> read_pages(
    const files::Dir& folder, std::string_view key, std::string_view digest, uint32_t after_page, size_t budget)
{
    std::vector<std::pair<uint32_t, std::string>> files;
    for (auto& entry : TRY(folder.names())) {
        auto number = page_file_number(entry.name);
        if (number && *number > after_page)
            files.emplace_back(*number, std::move(entry.name));
    }
    // Sorts by number first, so page 2 comes before page 10, which sorting by name would reverse.
    std::sort(files.begin(), files.end());

    PdfText text;
    size_t remaining = budget;
    for (const auto& [number, name] : files) {
        // A damaged, oversized or foreign page file is passed over; the page extracts it again.
        auto bytes = folder.bytes(name, page_file_limit);
        if (!bytes)
            continue;
        auto page = saved_page(*bytes, key, digest, number);
        if (!page)
            continue;
        size_t length = ampora::json::write(page->to_json()).size();
        // Each page costs its JSON length and one byte for a separator. With a budget of 100,
        // pages of 40 and 50 bytes leave 59 and then 8, and a third of 8 bytes stops the reading
        // with the second page's number as next_after. Stopping at equality also keeps the
        // unsigned subtraction below from wrapping.
        if (length >= remaining) {
            if (!text.pages.empty())
                text.next_after = text.pages.back().number;
            return text;
        }
        remaining -= length + 1;
        text.pages.push_back(std::move(*page));
    }
    return text;
}

Result<PdfText> pdf_text(store::Library& library, std::string_view item_id, std::string_view revision,
    std::string_view digest, uint32_t after_page, size_t budget)
{
    // The last page itself is a valid cursor; no page file lies above it, so the answer holds no
    // pages.
    if (after_page > last_page)
        return fail("Invalid PDF cache cursor");
    auto key = TRY(source_key(item_id, digest));
    auto source = TRY(library.pdf_source(item_id));
    auto fingerprint = TRY(current_fingerprint(source, revision));
    PdfText text;
    // Without a cache folder there is nothing to serve, and nothing to hash for.
    if (auto folder = TRY(cache_dir(source.nightly, key, digest, files::Create::No))) {
        TRY(verify_digest(fingerprint, source, digest));
        text = TRY(read_pages(*folder, key, digest, after_page, budget));
    }
    // The text is handed out only if the original did not change while the cache was read.
    TRY(assert_current(source, fingerprint));
    return text;
}

// A malformed digest, an invalid page or an oversized record is refused before the library is
// asked for the source. The folders are made only after the digest is proven, so a wrong digest
// leaves none behind.
Result<void> save_pdf_page(store::Library& library, std::string_view item_id, std::string_view revision,
    std::string_view digest, const PdfPage& page)
{
    auto key = TRY(source_key(item_id, digest));
    TRY(page.validate());
    Value saved = Value::object();
    saved["source"] = key;
    saved["digest"] = std::string(digest);
    saved["page"] = page.to_json();
    std::string bytes = ampora::json::write(saved);
    if (bytes.size() > page_file_limit)
        return fail("PDF page text exceeds the supported size");

    auto source = TRY(library.pdf_source(item_id));
    auto fingerprint = TRY(current_fingerprint(source, revision));
    TRY(verify_digest(fingerprint, source, digest));
    auto folder = TRY(cache_dir(source.nightly, key, digest, files::Create::Yes));
    if (!folder)
        return fail("Missing PDF cache directory");
    std::string name = std::to_string(page.number) + ".json";
    // An older record is replaced only when it is a plain file.
    if (TRY(folder->exists(name))) {
        if (auto existing = folder->file(name); !existing)
            return std::unexpected(std::move(existing).error());
    }
    // Checked before the write so that nothing is stored for an original already replaced, and
    // again after it so that a change during the write is reported, although the page file then
    // stays under the old digest.
    TRY(assert_current(source, fingerprint));
    TRY(folder->atomic(name, bytes));
    return assert_current(source, fingerprint);
}

}
