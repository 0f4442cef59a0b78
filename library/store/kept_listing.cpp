// Writing the last listing into the cache folder and reading it back.
#include "library/store/kept_listing.h"

#include "library/files/temporary_sweep.h"
#include "library/store/byte_record.h"
#include "platform/crypto/xxh64.h"
#include "platform/fs/flock.h"

#include <array>
#include <cstdio>
#include <pthread.h>
#include <sched.h>

namespace quillon_lib::library::store {

namespace {

namespace bytes = byte_record;

// Changed whenever what the file holds is laid out or written otherwise (v2: the text is pure ASCII),
// so that an older file is never read.
constexpr std::string_view magic = "ampora-listing-v2";
// The cache folder's subfolder the listings are kept in.
constexpr std::string_view kept_folder = "library-listings";
// A listing of years of captures is a few hundred megabytes.
constexpr uint64_t kept_limit = uint64_t(2) << 30;

void put_span(std::string& out, const std::pair<size_t, size_t>& span)
{
    bytes::put(out, uint64_t(span.first));
    bytes::put(out, uint64_t(span.second));
}

void put_part(std::string& out, const ListedProject& part)
{
    const ProjectText& text = part.text;
    bytes::put(out, part.source.folder);
    bytes::put(out, part.source.index_token);
    bytes::put(out, part.walked->files);
    bytes::put(out, part.walked->folders);
    bytes::put(out, uint64_t(part.walked->file_count));
    for (const std::string* piece :
        { &text.id, &text.project, &text.items, &text.openable, &text.directories, &text.workflows })
        bytes::put(out, *piece);
    for (const KeyedMembers* members : { &text.edits, &text.paths, &text.issues, &text.revisions })
        members->save(out);
    bytes::put(out, uint64_t(text.item_count));
    bytes::put(out, uint64_t(text.left.has_value()));
    const auto left = text.left.value_or(ProjectText::Left {});
    bytes::put(out, uint64_t(left.place));
    put_span(out, left.items);
    put_span(out, left.openable);
}

std::optional<std::pair<size_t, size_t>> read_span(bytes::Reader& in, size_t text_size)
{
    auto at = in.number();
    auto size = in.number();
    if (!at || !size || *at > text_size || *size > text_size - *at)
        return std::nullopt;
    return std::pair<size_t, size_t> { size_t(*at), size_t(*size) };
}

std::unique_ptr<ListedProject> read_part(bytes::Reader& in, size_t text_size)
{
    auto part = std::make_unique<ListedProject>();
    ProjectText& text = part->text;
    WalkRecord walked;
    if (!in.text(part->source.folder) || !in.text(part->source.index_token) || !in.text(walked.files)
        || !in.text(walked.folders))
        return nullptr;
    auto file_count = in.number();
    if (!file_count)
        return nullptr;
    walked.file_count = size_t(*file_count);
    for (std::string* piece :
        { &text.id, &text.project, &text.items, &text.openable, &text.directories, &text.workflows }) {
        if (!in.text(*piece))
            return nullptr;
    }
    for (KeyedMembers* members : { &text.edits, &text.paths, &text.issues, &text.revisions }) {
        if (!members->load(in))
            return nullptr;
    }
    auto item_count = in.number();
    auto has_left = in.number();
    auto place = in.number();
    auto items = read_span(in, text_size);
    auto openable = read_span(in, text_size);
    if (!item_count || !has_left || *has_left > 1 || !place || !items || !openable)
        return nullptr;
    text.item_count = size_t(*item_count);
    if (*has_left == 1)
        text.left = ProjectText::Left { size_t(*place), *items, *openable };
    // The index token is what tells whether the project's index is as it was: without one the part
    // is never used.
    if (part->source.index_token.empty())
        return nullptr;
    part->walked = std::move(walked);
    // The workflows are known by their text alone, which the project's workflows now must write.
    part->workflows_as_text = true;
    return part;
}

// Whether the members of one section, from `at`, each followed by a comma but the last, lie
// within the text.
bool section_fits(size_t at, const std::vector<uint32_t>& sizes, size_t text_size)
{
    uint64_t end = at;
    for (uint32_t size : sizes)
        end += uint64_t(size) + 1;
    return sizes.empty() || end - 1 <= text_size;
}

bool order_fits(const MergedOrder& order, size_t places, size_t text_size)
{
    for (uint32_t place : order.projects) {
        if (place >= places)
            return false;
    }
    const size_t count = order.projects.size();
    return order.path_sizes.size() == count && (order.revision_sizes.empty() || order.revision_sizes.size() == count)
        && order.paths_at <= text_size && order.revisions_at <= text_size
        && section_fits(order.paths_at, order.path_sizes, text_size)
        && section_fits(order.revisions_at, order.revision_sizes, text_size);
}

}

std::string kept_listing_name(const std::filesystem::path& root)
{
    char name[64];
    std::snprintf(name, sizeof name, "library-listing-%016llx.bin",
        static_cast<unsigned long long>(ampora::crypto::xxh64(root.native())));
    return name;
}

std::string kept_listing_parts(const std::filesystem::path& root, const Listing& listing)
{
    std::string out;
    size_t room = 256;
    for (const auto& part : listing.projects)
        room += part->walked->files.size() + part->walked->folders.size() + 4096;
    out.reserve(room);
    bytes::put(out, root.native());
    bytes::put(out, uint64_t(listing.projects.size()));
    for (const auto& part : listing.projects)
        put_part(out, *part);
    bytes::put(out, listing.order.projects);
    bytes::put(out, listing.order.path_sizes);
    bytes::put(out, listing.order.revision_sizes);
    bytes::put(out, uint64_t(listing.order.paths_at));
    bytes::put(out, uint64_t(listing.order.revisions_at));
    return out;
}

std::string kept_listing_head(std::string_view text, std::string_view parts)
{
    std::string head;
    bytes::put(head, magic);
    bytes::put(head, uint64_t(text.size()));
    bytes::put(head, ampora::crypto::xxh64(text));
    bytes::put(head, uint64_t(parts.size()));
    bytes::put(head, ampora::crypto::xxh64(parts));
    return head;
}

// The magic as `put` writes a text, then four numbers.
size_t kept_head_size() { return sizeof(uint64_t) + magic.size() + 4 * sizeof(uint64_t); }

std::optional<KeptHead> read_kept_head(std::string_view bytes)
{
    bytes::Reader in(bytes);
    auto kept_magic = in.text();
    KeptHead head;
    for (uint64_t* number : { &head.text_size, &head.text_digest, &head.parts_size, &head.parts_digest }) {
        auto read = in.number();
        if (!read)
            return std::nullopt;
        *number = *read;
    }
    if (!kept_magic || *kept_magic != magic || !in.at_end())
        return std::nullopt;
    return head;
}

std::optional<Listing> read_kept_listing(
    const KeptHead& head, std::string text, std::string_view parts, const std::filesystem::path& root)
{
    if (text.size() != head.text_size || parts.size() != head.parts_size
        || ampora::crypto::xxh64(text) != head.text_digest || ampora::crypto::xxh64(parts) != head.parts_digest)
        return std::nullopt;
    bytes::Reader in(parts);
    auto kept_root = in.text();
    auto count = in.number();
    if (!kept_root || *kept_root != root.native() || !count || *count > parts.size())
        return std::nullopt;
    Listing listing;
    listing.projects.reserve(*count);
    for (uint64_t i = 0; i < *count; ++i) {
        auto part = read_part(in, text.size());
        if (!part || (part->text.left && part->text.left->place != i))
            return std::nullopt;
        listing.projects.push_back(std::move(part));
    }
    MergedOrder& order = listing.order;
    auto paths_at = in.numbers(order.projects) && in.numbers(order.path_sizes) && in.numbers(order.revision_sizes)
        ? in.number()
        : std::nullopt;
    auto revisions_at = in.number();
    if (!paths_at || !revisions_at || !in.at_end())
        return std::nullopt;
    order.paths_at = size_t(*paths_at);
    order.revisions_at = size_t(*revisions_at);
    if (!order_fits(order, listing.projects.size(), text.size()))
        return std::nullopt;
    listing.text = std::make_shared<std::string>(std::move(text));
    return listing;
}

ListingKeeper::ListingKeeper(std::filesystem::path folder)
    : m_folder(std::move(folder))
{
}

ListingKeeper::~ListingKeeper()
{
    m_thread.request_stop();
    m_changed.notify_all();
}

std::optional<Listing> ListingKeeper::read(const std::filesystem::path& root)
{
    wait();
    // A file that cannot be read is only a slower first listing.
    auto cache = files::Dir::root(m_folder, files::Create::No);
    if (!cache || !*cache)
        return std::nullopt;
    auto folder = (*cache)->sub_if_present(kept_folder);
    if (!folder || !*folder)
        return std::nullopt;
    // What a run killed while it wrote here left; a write of another running copy holds the folder.
    files::sweep_unlocked_temporaries(**folder);
    auto file = (*folder)->file(kept_listing_name(root));
    if (!file)
        return std::nullopt;
    // Each piece read into room of its own size, so that the text keeps no room it does not use.
    auto head_bytes = file->read(kept_head_size());
    auto head = head_bytes ? read_kept_head(*head_bytes) : std::nullopt;
    if (!head || head->text_size > kept_limit || head->parts_size > kept_limit)
        return std::nullopt;
    auto text = file->read(head->text_size);
    if (!text)
        return std::nullopt;
    auto parts = file->read(head->parts_size);
    if (!parts)
        return std::nullopt;
    // Anything past the parts is no file this program wrote.
    auto after = file->read(1);
    if (!after || !after->empty())
        return std::nullopt;
    return read_kept_listing(*head, std::move(*text), *parts, root);
}

void ListingKeeper::keep(const std::filesystem::path& root, const Listing& listing)
{
    Kept kept { kept_listing_name(root), kept_listing_parts(root, listing), listing.text };
    std::lock_guard lock(m_mutex);
    m_waiting = std::move(kept);
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
    m_changed.notify_all();
}

void ListingKeeper::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_waiting && !m_writing; });
}

void ListingKeeper::run(std::stop_token stop)
{
    // Below every other thread of the process: the writing takes the processor only when it is idle.
    sched_param idle {};
    ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle);
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, stop, [&] { return m_waiting.has_value(); });
        if (stop.stop_requested())
            return;
        Kept kept = std::move(*m_waiting);
        m_waiting.reset();
        m_writing = true;
        lock.unlock();
        const std::string head = kept_listing_head(*kept.text, kept.parts);
        const std::array<std::string_view, 3> pieces { head, *kept.text, kept.parts };
        if (auto cache = files::Dir::root(m_folder, files::Create::Yes); cache && *cache) {
            // Held from the temporary to its rename (until `folder` closes), so that another copy's
            // sweep of the folder leaves this write alone.
            if (auto folder = (*cache)->ensure(kept_folder); folder && ampora::fs::lock_exclusive(folder->fd()) == 0)
                ampora::discard(folder->atomic(kept.name, pieces));
        }
        kept = {};
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}

}
