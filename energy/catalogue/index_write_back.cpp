// Writing the day indexes of listings and reading histories on a thread of their own.
#include "energy/catalogue/index_write_back.h"

#include "energy/catalogue/history/date_index.h"
#include "library/access.h"
#include "platform/runtime/allocator.h"

namespace quillon_lib::library::energy {

// The index texts of years of captures were made one by one between the blocks of the listing
// that read them: each time this many bytes of them are written and freed, and once all are, the
// pages they leave free go back to the system rather than stay resident in the gaps.
constexpr size_t freed_bytes_to_return = 4 << 20;
constexpr size_t freed_bytes_to_return_at_end = 1 << 20;

IndexWriteBack& IndexWriteBack::shared()
{
    static IndexWriteBack writer;
    return writer;
}

void IndexWriteBack::write(std::filesystem::path root, files::Dir project, std::vector<PendingIndex> indexes)
{
    if (indexes.empty())
        return;
    auto shared_root = std::make_shared<const std::filesystem::path>(std::move(root));
    auto shared = std::make_shared<const files::Dir>(std::move(project));
    std::lock_guard lock(m_mutex);
    for (auto& index : indexes)
        m_queue.push_back({ shared_root, shared, std::move(index) });
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
    m_changed.notify_all();
}

void IndexWriteBack::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_queue.empty() && !m_writing; });
}

void IndexWriteBack::run(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    while (m_changed.wait(lock, stop, [&] { return !m_queue.empty(); })) {
        Batch next = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        lock.unlock();
        // A capture's deletion holds the library's lock from its look for the day index to the
        // removal of the capture's folder: checked and written under the same lock, an index is
        // never written beside a capture deleted meanwhile, nor into its folder as it goes.
        {
            auto library = lock_root(*next.root);
            auto parent = library && *library ? next.project->parent_if_present(next.index.path)
                                              : ampora::Result<std::optional<files::Parent>>();
            if (parent && *parent) {
                auto status = (*parent)->folder.entry_status((*parent)->leaf);
                // Not flushed: two flushes for each of years of captures kept the disk busy, and
                // the library's lock held, for seconds after a listing, so that the page's first
                // requests waited behind them; a lost index costs only a read of its capture.
                if (status && status->is_regular() && fingerprint_of(*status) == next.index.print)
                    history::write_index((*parent)->folder, next.index.item_id, next.index.text, files::Flush::No);
            }
        }
        m_freed_bytes += next.index.text.size() + next.index.path.size() + next.index.item_id.size();
        // The folder handles go, the library's lock with them, before this lock is taken again.
        next = {};
        lock.lock();
        if (m_freed_bytes >= (m_queue.empty() ? freed_bytes_to_return_at_end : freed_bytes_to_return)) {
            m_freed_bytes = 0;
            lock.unlock();
            ampora::runtime::return_freed_memory();
            lock.lock();
        }
        m_writing = false;
        m_changed.notify_all();
    }
}

}
