// The inventory jobs and the access wrapper they share.
#include "energy/catalogue/infrastructure/jobs.h"

#include "energy/catalogue/infrastructure/revisions_file.h"
#include "energy/catalogue/infrastructure/search.h"
#include "library/access.h"

namespace quillon_lib::library::infrastructure {

namespace json = ampora::json;

namespace {

// Runs work on one project's inventory revisions while the library is open. The public jobs pass a
// lambda to access, which finds the nightly folder, reads the revisions and hands both over. Those
// revisions live only for that call, so a job that changes them must call write itself, and
// results leave through captured locals.
ampora::Result<files::Dir> nightly_folder(store::Library& library, std::string_view project)
{
    std::filesystem::path path = TRY(library.project_path(project));
    std::optional<files::Dir> folder = TRY(files::Dir::root(path, files::Create::No));
    if (!folder)
        return ampora::fail("Project unavailable");
    files::Dir pellam = TRY(folder->sub(".pellam"));
    return pellam.sub("nightly");
}

}

ampora::Result<void> access(ampora::shell::Application& app, std::string_view project, const Operation& operation)
{
    return library::access(app, std::nullopt, [&](store::Library& library) -> ampora::Result<void> {
        // The folder and the file are read anew on each call, so an operation starts from what is
        // stored and not from an earlier job's copy.
        files::Dir nightly = TRY(nightly_folder(library, project));
        Revisions revisions = TRY(read(nightly));
        return operation(nightly, revisions);
    });
}

ampora::Result<std::string> list_changes(
    ampora::shell::Application& app, std::string_view project, const SourceSwitches& switches)
{
    std::string text;
    TRY(access(app, project, [&](const files::Dir&, Revisions& revisions) -> ampora::Result<void> {
        // This trims the in-memory copy only. Calling write after it would delete the hidden
        // sources' history from the file.
        std::erase_if(
            revisions.changes, [&](const Change& change) { return !check_source(change.asset.id, switches); });
        text = revisions_text(revisions);
        return {};
    }));
    return text;
}

ampora::Result<void> review_change(ampora::shell::Application& app, std::string_view project, std::string_view id,
    Review review, const SourceSwitches& switches)
{
    return access(app, project, [&](const files::Dir& nightly, Revisions& revisions) -> ampora::Result<void> {
        auto change = std::ranges::find(revisions.changes, id, &Change::id);
        // An unknown id skips the source check, so that review below answers it with "Unknown
        // proposal."
        if (change != revisions.changes.end())
            TRY(check_source(change->asset.id, switches));
        TRY(revisions.review(id, review));
        return write(nightly, revisions);
    });
}

ampora::Result<json::Value> call(ampora::shell::Application& app, std::string_view project,
    const SourceSwitches& switches, const std::vector<std::string>& terms, uint64_t offset)
{
    json::Value found;
    TRY(access(app, project, [&](const files::Dir&, Revisions& revisions) -> ampora::Result<void> {
        // The answer is stored in the outer local because the revisions it is searched from end
        // with the callback.
        found = search(revisions, switches, terms, offset);
        return {};
    }));
    return found;
}

ampora::Result<std::string> call(ampora::shell::Application& app, std::string_view project, const Asset& asset,
    uint32_t expected, std::string_view reason, std::string_view session)
{
    std::string id;
    TRY(access(app, project, [&](const files::Dir& nightly, Revisions& revisions) -> ampora::Result<void> {
        // A refused proposal returns here, before the file is touched.
        id = TRY(revisions.propose(asset, expected, reason, session));
        return write(nightly, revisions);
    }));
    return id;
}

}
