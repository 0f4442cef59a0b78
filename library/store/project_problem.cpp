// Why a project cannot be opened, in the person's words.
#include "library/store/project_problem.h"

#include <cmath>

namespace quillon_lib::library::store {

// Builds the sentences for a project that cannot be opened, and the key such a sentence stands
// under in the listing's issues. The sentences about the index or the journal open through what(),
// which takes the file's path from named(), so the path is spelled in one place. The functions
// share no state and only put strings together. failed_open() takes text that may already be one
// of these sentences and tells by its opening words.
std::string unavailable_key(std::string_view folder) { return "disk-unavailable-" + std::string(folder); }

namespace project_problem {

namespace {

// Every sentence here, and the set-aside failure of a damaged index, opens so.
constexpr std::string_view own_prefix = "The project";

std::string version_text(double version)
{
    // Prints 2.0 as "2". The bound keeps the cast within long long and sends infinity, which
    // equals its own floor, to the other branch; NaN fails the first test.
    if (std::floor(version) == version && std::abs(version) < 1e15)
        return std::to_string(static_cast<long long>(version));
    // Gives six decimals, so 2.5 reads "2.500000".
    return std::to_string(version);
}

}

std::string named(std::string_view project, NightlyFile file)
{
    return std::string(project) + "/.pellam/nightly/" + (file == NightlyFile::Index ? "index.json" : "pending.json");
}

// Both openings must begin with own_prefix, or failed_open() would wrap a finished sentence in a
// second one.
static std::string what(std::string_view project, NightlyFile file)
{
    return (file == NightlyFile::Index ? "The project index " : "The project's write journal ") + named(project, file);
}

std::string unreadable(std::string_view project, NightlyFile file, std::string_view problem)
{
    return what(project, file) + " cannot be read (" + std::string(problem) + "). The project " + std::string(project)
        + " is unavailable until it is a readable file again; nothing in it was changed.";
}

std::string other_version(std::string_view project, NightlyFile file, double version)
{
    // The journal carries a whole index inside it, and the version is that index's.
    std::string holds = file == NightlyFile::Index ? " is of version " : " holds an index of version ";
    return what(project, file) + holds + version_text(version)
        + ", which this Ampora cannot read (Unsupported nightly project version). The project " + std::string(project)
        + " is unavailable here and its files are left as they are; the newer Ampora that wrote it opens it.";
}

std::string damaged_journal(std::string_view project, std::string_view problem)
{
    return what(project, NightlyFile::Journal) + " is damaged (" + std::string(problem) + "). The project "
        + std::string(project)
        + " is unavailable until the journal is moved out of that folder; the project then opens as it stood before "
          "the change the journal recorded.";
}

std::string unfinished_journal(std::string_view project, std::string_view problem)
{
    return what(project, NightlyFile::Journal) + " could not be finished (" + std::string(problem)
        + "). It is tried again at every listing; until it is finished, or moved out of that folder (the project then "
          "opens as it stood before the change the journal recorded), the project "
        + std::string(project) + " is unavailable.";
}

std::string unreadable_folder(std::string_view project, std::string_view problem)
{
    return "The project " + std::string(project) + " is unavailable: " + std::string(problem)
        + ". Nothing in it was changed, and it is listed again once that is mended.";
}

std::string failed_open(std::string_view project, std::string_view problem)
{
    // The prefix has no trailing space, so "The project's write journal" matches too.
    if (problem.starts_with(own_prefix))
        return std::string(problem);
    return "The project " + std::string(project) + " cannot be opened (" + std::string(problem) + ").";
}

}

}
