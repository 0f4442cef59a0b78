// The library access wrapper: every library operation runs with the process-wide library mutex
// and an exclusive flock on the library root, taken in that order and released in reverse.
#pragma once

#include "library/files/dir.h"
#include "library/library_state.h"
#include "platform/runtime/runtime.h"
#include "platform/shell/application.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

namespace quillon_lib::library {

using ampora::Result;

// "<application data>/Library", created with its missing parents.
[[nodiscard]] Result<std::filesystem::path> initial_root(const std::filesystem::path& app_data);
[[nodiscard]] Result<std::filesystem::path> initial_root(const ampora::shell::Application& app);

// The root folder opened without following links and locked (flock, exclusive, waiting as long
// as another process holds it); absent when the root folder does not exist.
[[nodiscard]] Result<std::optional<files::Dir>> lock_root(const std::filesystem::path& root);

// Two roots are the same path when their bytes are equal or their components are: repeated and
// trailing separators and "." components after the first do not count; nothing is resolved.
[[nodiscard]] bool same_root(std::string_view a, std::string_view b);

class Access {
public:
    using RootSource = std::function<Result<std::filesystem::path>()>;

    // Runs `operation` under both locks on the calling (blocking-pool) thread. The first operation
    // of a run sweeps the projects that killed creates of an earlier run left, unless the start did,
    // and the capture folders' temporaries of killed day-index writes: a listing as its walk reads
    // them, any other operation after it is done.
    static Result<void> run(LibraryState& state, const RootSource& root,
        const std::optional<std::string>& expected_root, const std::function<void(store::Library&)>& operation);
    // The projects' sweep as a start-up step: done now when the root's lock is free this moment,
    // else left to the first operation, which waits for it.
    static void sweep_at_start(LibraryState& state, const std::filesystem::path& root);
};

// The start-up sweep of the running program's library root.
void sweep_at_start(ampora::shell::Application& app);

// Blocking form, for command bodies that already run on the blocking pool.
template<typename Operation>
auto access(LibraryState& state, const Access::RootSource& root, const std::optional<std::string>& expected_root,
    Operation operation) -> std::invoke_result_t<Operation&, store::Library&>
{
    std::optional<std::invoke_result_t<Operation&, store::Library&>> result;
    auto ran
        = Access::run(state, root, expected_root, [&](store::Library& library) { result.emplace(operation(library)); });
    if (!ran)
        return std::unexpected(std::move(ran).error());
    return std::move(*result);
}

template<typename Operation>
auto access(ampora::shell::Application& app, const std::optional<std::string>& expected_root, Operation operation)
    -> std::invoke_result_t<Operation&, store::Library&>
{
    auto state = app.find_state<LibraryState>();
    if (!state)
        return ampora::fail("The library state is not available.");
    // Whichever operation lists the library keeps that listing in the cache folder, for the first
    // listing of the next start: the page's first library_info may answer from a listing that
    // energy_workspace or list_energy_snapshots made.
    const std::filesystem::path& cache = app.folders().cache;
    return access(
        *state, [&app] { return initial_root(app); }, expected_root,
        [&cache, &operation](store::Library& library) {
            if (!cache.empty())
                library.keep_listing_in(cache);
            return operation(library);
        });
}

// Async form: hands the whole operation to the blocking pool and resumes with its result.
template<typename Operation>
auto access_async(ampora::shell::Application& app, std::optional<std::string> expected_root, Operation operation)
    -> boost::asio::awaitable<std::invoke_result_t<Operation&, store::Library&>>
{
    // Named before the await: g++ 12 frees a capturing temporary twice across one.
    auto run = [&app, expected_root = std::move(expected_root), operation = std::move(operation)]() mutable {
        return access(app, expected_root, std::move(operation));
    };
    co_return co_await ampora::runtime::run_blocking(std::move(run));
}

}
