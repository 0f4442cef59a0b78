// The three workflows every project offers, their built-in texts and how a project's own copies
// are read from its ".pellam" folder.
#pragma once

#include "library/files/dir.h"
#include "platform/json/json.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::library::workflows {

// Stored workflow files are read up to this size.
inline constexpr uint64_t file_limit = 131'072;

struct Workflow {
    std::string instructions;
    std::string template_text;

    ampora::json::Value to_json() const;
    bool operator==(const Workflow&) const = default;
};

struct BuiltIn {
    std::string_view name;
    std::string_view instructions;
    std::string_view template_text;
};

// "deliverable", "compare", "infrastructure", in this order.
[[nodiscard]] const std::array<BuiltIn, 3>& built_in();

// The file's content when it can be read (at most 128 KiB) and is UTF-8; the built-in text otherwise.
[[nodiscard]] std::string content(const files::Dir* folder, std::string_view name, std::string_view fallback);

// Which text of a workflow a save replaces.
enum class WorkflowPart { Instructions, Template };

// Writes the built-in files into a new project's ".pellam" folder; stops at the first error.
[[nodiscard]] ampora::Result<void> seed(const files::Dir& pellam);

// Replaces one text of one workflow when its current text (the built-in one for a missing file)
// is still `expected`.
[[nodiscard]] ampora::Result<void> save_part(const files::Dir& pellam, std::string_view name, WorkflowPart part,
    std::string_view expected, std::string_view text);

// All three workflows of a project, by name; never fails.
[[nodiscard]] std::map<std::string, Workflow> load(const files::Dir& pellam);

}
