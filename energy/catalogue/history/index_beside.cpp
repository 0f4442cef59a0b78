// Meeting a capture beside its day index.
#include "energy/catalogue/history/index_beside.h"

#include "energy/catalogue/history/date_index.h"
#include "energy/catalogue/history/saved_slice.h"

namespace quillon_lib::library::energy::history {

namespace json = ampora::json;

namespace {

// The index file's value; none when it is missing, too large or damaged, which is no index.
std::optional<json::Value> stored_index(const files::Dir& folder, std::string_view item_id)
{
    auto bytes = folder.bytes(date_index_name(item_id), date_index_limit);
    if (!bytes)
        return std::nullopt;
    auto value = json::read(*bytes);
    if (!value || !value->is_object())
        return std::nullopt;
    return std::move(*value);
}

bool made_for_file(const json::Value& index, std::string_view revision)
{
    auto named = index.find("revision");
    return named != index.end() && named->is_string() && named->get_ref<const std::string&>() == revision;
}

}

ampora::Result<CaptureRead> read_capture(const files::Dir& folder, std::string_view leaf)
{
    files::File file = TRY(folder.file(leaf));
    CaptureRead read { file.status(), {}, false };
    read.bytes = TRY(file.whole(leaf, capture_limit));
    auto after = files::status_of(file.fd());
    read.settled = after && read.bytes.size() == read.status.size && fingerprint(*after) == fingerprint(read.status);
    return read;
}

std::optional<std::string> CaptureBeside::renamed_index() const
{
    if (!index || !read)
        return std::nullopt;
    return renamed_index_text(*index, read->status);
}

ampora::Result<CaptureBeside> capture_beside(const files::Dir& folder, std::string_view leaf, std::string_view item_id,
    const std::optional<std::string>& revision, const std::function<bool(const json::Value& index)>& usable)
{
    CaptureBeside met;
    met.index = stored_index(folder, item_id);
    if (met.index && !usable(*met.index))
        met.index.reset();
    if (met.index && revision && made_for_file(*met.index, *revision))
        return met;
    met.read = TRY(read_capture(folder, leaf));
    if (met.index && !(met.read->settled && made_for_bytes(*met.index, met.read->bytes)))
        met.index.reset();
    return met;
}

}
