// The sentences that say why a project cannot be opened, each naming the file or folder at fault
// and what the person can do. A project that cannot be opened is left out of the listing alone.
#pragma once

#include <string>
#include <string_view>

namespace quillon_lib::library::store {

// One project of the root that could not be opened, and why.
struct UnavailableProject {
    std::string folder;
    // Its id, when its index still names one.
    std::string id;
    std::string sentence;
};

// The key of the listing's issues under which an unavailable project's sentence stands.
[[nodiscard]] std::string unavailable_key(std::string_view folder);

enum class NightlyFile { Index, Journal };

namespace project_problem {

// "<project>/.pellam/nightly/<file>"
[[nodiscard]] std::string named(std::string_view project, NightlyFile file);
[[nodiscard]] std::string unreadable(std::string_view project, NightlyFile file, std::string_view problem);
[[nodiscard]] std::string other_version(std::string_view project, NightlyFile file, double version);
[[nodiscard]] std::string damaged_journal(std::string_view project, std::string_view problem);
[[nodiscard]] std::string unfinished_journal(std::string_view project, std::string_view problem);
[[nodiscard]] std::string unreadable_folder(std::string_view project, std::string_view problem);
// Any other failure of an open, unless it already is one of the sentences above.
[[nodiscard]] std::string failed_open(std::string_view project, std::string_view problem);

}

}
