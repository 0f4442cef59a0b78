// The link search: one automaton of every chosen file's id and path, run over every source link
// list, session and editable deliverable of the library.
#include "library/store/references.h"

#include "library/store/item_names.h"
#include "library/store/pattern_matcher.h"

#include <cerrno>
#include <unistd.h>

namespace quillon_lib::library::store::capture_deletion {

// Reading in pieces keeps memory flat however large a session grows.
static constexpr size_t piece_size = 64 * 1024;

static std::string_view without_sources(std::string_view path)
{
    while (path.starts_with("Sources/"))
        path.remove_prefix(8);
    return path;
}

static ampora::Result<void> scan_file(
    const files::Dir& project, std::string_view path, const PatternMatcher& matcher, std::set<size_t>& cited)
{
    // An entry whose folder is away as a whole waits in the index for its return; there is no file
    // to search now, as there was none once a listing dropped such entries.
    auto parent = TRY(project.parent_if_present(path));
    if (!parent)
        return {};
    auto cannot_check = [&] { return ampora::fail("Cannot check saved links in " + parent->leaf + "."); };
    auto file = parent->folder.file(parent->leaf);
    if (!file)
        return cannot_check();
    PatternMatcher::Scan scan(matcher);
    std::string buffer(piece_size, '\0');
    while (true) {
        ssize_t got = ::read(file->fd(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return cannot_check();
        if (got == 0)
            return {};
        scan.feed(std::string_view(buffer.data(), static_cast<size_t>(got)),
            [&](size_t pattern) { cited.insert(pattern / 2); });
    }
}

ampora::Result<std::set<size_t>> references(const std::vector<Project>& projects, const std::vector<CaptureFile>& files)
{
    std::vector<std::string> patterns;
    patterns.reserve(files.size() * 2);
    for (const auto& file : files) {
        patterns.push_back(file.id);
        patterns.emplace_back(without_sources(file.path));
    }
    auto matcher = TRY(PatternMatcher::build(patterns));
    std::set<size_t> cited;
    auto note = [&](size_t pattern) { cited.insert(pattern / 2); };
    for (const auto& project : projects) {
        for (const auto& [id, entry] : project.index().entries) {
            if (entry.edit->is_object()) {
                auto sources = entry.edit->find("sources");
                if (sources != entry.edit->end() && sources->is_array()) {
                    for (const auto& link : *sources) {
                        if (link.is_string())
                            matcher.search(link.get_ref<const std::string&>(), note);
                    }
                }
            }
            bool read = entry.path.starts_with("Sessions/")
                || (entry.path.starts_with("Deliverables/") && editable_document(entry.path));
            if (read)
                TRY(scan_file(project.folder(), entry.path, matcher, cited));
        }
    }
    return cited;
}

}
