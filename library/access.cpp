// The access wrapper, the library root and its lock.
#include "library/access.h"

#include "library/store/abandoned_temporaries.h"
#include "platform/fs/flock.h"

#include <sys/file.h>

namespace quillon_lib::library {

namespace {

std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> parts;
    if (path.starts_with('/'))
        parts.push_back("/");
    bool first = true;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty())
            continue;
        // A leading "." of a relative path counts; later ones do not.
        if (part != "." || (first && parts.empty()))
            parts.push_back(part);
        first = false;
    }
    return parts;
}

}

bool same_root(std::string_view a, std::string_view b) { return a == b || components(a) == components(b); }

Result<std::filesystem::path> initial_root(const std::filesystem::path& app_data)
{
    if (app_data.empty())
        return ampora::fail("The application data folder is not known.");
    std::filesystem::path root = app_data / "Library";
    std::error_code error;
    std::filesystem::create_directories(root, error);
    if (error)
        return ampora::fail_os(error.value());
    return root;
}

Result<std::filesystem::path> initial_root(const ampora::shell::Application& app)
{
    return initial_root(app.folders().app_data);
}

Result<std::optional<files::Dir>> lock_root(const std::filesystem::path& root)
{
    auto folder = TRY(files::Dir::root(root, files::Create::No));
    if (!folder)
        return folder;
    while (::flock(folder->fd(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return ampora::fail_os();
    }
    return folder;
}

void Access::sweep_at_start(LibraryState& state, const std::filesystem::path& root)
{
    std::scoped_lock lock(state.m_mutex);
    if (state.m_swept)
        return;
    auto folder = files::Dir::root(root, files::Create::No);
    if (!folder || !*folder)
        return;
    auto attempt = ampora::fs::try_lock_exclusive((*folder)->fd());
    if (!attempt || *attempt != ampora::fs::LockAttempt::Locked)
        return;
    // The capture folders are left to the first operation: the first listing reads them all anyway.
    store::sweep_unpublished_projects(**folder);
    state.m_swept = true;
}

void sweep_at_start(ampora::shell::Application& app)
{
    auto state = app.find_state<LibraryState>();
    auto root = initial_root(app);
    if (state && root)
        Access::sweep_at_start(*state, *root);
}

Result<void> Access::run(LibraryState& state, const RootSource& root, const std::optional<std::string>& expected_root,
    const std::function<void(store::Library&)>& operation)
{
    std::unique_lock lock(state.m_mutex);
    if (state.m_poisoned)
        return ampora::fail("Library lock failed");
    if (!state.m_library)
        state.m_library.emplace(TRY(root()));
    store::Library& library = *state.m_library;
    if (expected_root && !same_root(*expected_root, library.root().native()))
        return ampora::fail("Library root changed", ampora::ErrorKind::Stale);
    // Held until the end of this call; closing the handle releases the file lock before the mutex.
    Result<std::optional<files::Dir>> locked = lock_root(library.root());
    if (!locked)
        return std::unexpected(std::move(locked).error());
    // What creates killed in an earlier run left goes before this run writes there. The temporaries
    // of killed day-index writes are swept by the first operation's listing as its walk reads their
    // folders, or else right after it: only clutter, and a capture folder being written is locked.
    if (!state.m_swept && *locked) {
        store::sweep_unpublished_projects(**locked);
        state.m_swept = true;
    }
    if (!state.m_captures_swept && *locked) {
        library.sweep_captures_while_listing();
        state.m_captures_swept = true;
    }
    try {
        operation(library);
        if (library.capture_sweep_pending() && *locked) {
            store::sweep_capture_temporaries(**locked);
            library.capture_sweep_done();
        }
    } catch (const std::exception& failure) {
        state.m_poisoned = true;
        return ampora::fail(std::string("The library operation ended abnormally: ") + failure.what());
    } catch (...) {
        state.m_poisoned = true;
        return ampora::fail("The library operation ended abnormally.");
    }
    return {};
}

}
