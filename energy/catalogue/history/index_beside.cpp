// Meeting a capture beside its day index.
#include "energy/catalogue/history/index_beside.h"

#include "energy/catalogue/history/date_index.h"
#include "energy/catalogue/history/saved_slice.h"
#include "platform/crypto/xxh64.h"

#include <unistd.h>

namespace quillon_lib::library::energy::history {

namespace json = ampora::json;

namespace {

// The index file's text and value; none when it is missing, too large or damaged, which is no index.
std::optional<std::pair<std::string, json::Value>> stored_index(
    const files::Dir& folder, std::string_view item_id, std::optional<files::File> opened)
{
    const std::string name = date_index_name(item_id);
    auto bytes = opened ? opened->whole(name, date_index_limit) : folder.bytes(name, date_index_limit);
    if (!bytes)
        return std::nullopt;
    auto value = json::read(*bytes);
    if (!value || !value->is_object())
        return std::nullopt;
    return std::pair(std::move(*bytes), std::move(*value));
}

bool made_for_file(const json::Value& index, std::string_view revision)
{
    auto named = index.find("revision");
    return named != index.end() && named->is_string() && named->get_ref<const std::string&>() == revision;
}

// The file's status when the index stands for its bytes, read in pieces and digested as they come;
// none when the index does not, or the file changed while it was read.
ampora::Result<std::optional<files::Status>> made_for_file_bytes(files::File& file, const json::Value& index)
{
    auto size = made_for_size(index);
    const files::Status& before = file.status();
    // A file of another size is another file without reading a byte of it.
    if (!size || before.size != *size)
        return std::nullopt;
    ampora::crypto::Xxh64 digest;
    uint64_t read = TRY(file.read_pieces(*size, [&](std::string_view piece) { digest.add(piece); }));
    auto after = files::status_of(file.fd());
    bool settled = read == *size && after && fingerprint(*after) == fingerprint(before);
    if (!settled || !made_for_content(index, read, digest.digest()))
        return std::nullopt;
    return before;
}

ampora::Result<CaptureRead> read_whole(files::File file, std::string_view leaf)
{
    CaptureRead read { file.status(), {}, false };
    read.bytes = TRY(file.whole(leaf, capture_limit));
    auto after = files::status_of(file.fd());
    read.settled = after && read.bytes.size() == read.status.size && fingerprint(*after) == fingerprint(read.status);
    return read;
}

}

ampora::Result<CaptureRead> read_capture(const files::Dir& folder, std::string_view leaf)
{
    return read_whole(TRY(folder.file(leaf)), leaf);
}

std::optional<std::string> CaptureBeside::renamed_index() const
{
    if (!index || !known_by_bytes)
        return std::nullopt;
    return renamed_index_text(index_text, *index, *known_by_bytes);
}

ampora::Result<CaptureBeside> capture_beside(const files::Dir& folder, std::string_view leaf, std::string_view item_id,
    const std::optional<std::string>& revision, const std::function<bool(const json::Value& index)>& usable,
    OpenedAhead ahead)
{
    CaptureBeside met;
    if (auto stored = stored_index(folder, item_id, std::move(ahead.index)); stored && usable(stored->second)) {
        met.index_text = std::move(stored->first);
        met.index = std::move(stored->second);
    }
    if (met.index && revision && made_for_file(*met.index, *revision))
        return met;
    files::File file = ahead.capture ? std::move(*ahead.capture) : TRY(folder.file(leaf));
    if (met.index) {
        met.known_by_bytes = TRY(made_for_file_bytes(file, *met.index));
        if (met.known_by_bytes)
            return met;
        met.index.reset();
        // Read whole from its start on the same descriptor: the file is opened once either way.
        if (::lseek(file.fd(), 0, SEEK_SET) != 0)
            return ampora::fail_os();
    }
    met.read = TRY(read_whole(std::move(file), leaf));
    return met;
}

}
