// The built-in workflow texts and the reading of a project's own workflow files.
#include "library/workflows/workflows.h"

#include "platform/text/utf8.h"

#include <algorithm>

namespace quillon_lib::library::workflows {

namespace {

// The texts are compared byte for byte in workflows_test.cpp, which also holds their lengths, so
// an edit here needs the same edit there. Lengths count UTF-8 bytes: the curly apostrophe in
// "snapshot’s" takes three.
constexpr std::string_view deliverable_instructions
    = "Create the requested deliverable from the attached originals. Follow the requested format.\n\n"
      "For a standalone visualization, save a .d3.js file in the new deliverables folder. Use the supplied D3 runtime. "
      "Give the chart or map the available space. Use short labels, units and annotations to make the visual "
      "understandable on its own. Include a compact source and coverage caption. Use Markdown when the user requests "
      "accompanying analysis.\n\n"
      "For an HTML report, save a standalone HTML file with inline graphics. Preserve the data source, reporting "
      "period, units, snapshot’s Saved time and coverage. Give each deliverable a descriptive name. Link to the saved "
      "file in your reply.\n";

constexpr std::string_view deliverable_template
    = "Title the deliverable with the measurement and period. For a visualization, lead with the chart or map. Label "
      "the readings. Put the source and coverage in a short caption. For a Markdown analysis, explain the findings and "
      "cite the supporting readings.\n";

constexpr std::string_view compare_instructions
    = "Compare the attached material. Identify points of agreement, discrepancies and missing information. Attribute "
      "each finding to a source.\n";

// The headings are 14, 16 and 18 bytes with their line ends, which makes 48. The last one ends
// with a single newline like the other texts.
constexpr std::string_view compare_template = "## Agreement\n\n"
                                              "## Differences\n\n"
                                              "## Open questions\n";

// This text is also what save_part compares with while a project has no file of its own, so an
// edit here changes which expected text such a project accepts.
constexpr std::string_view infrastructure_instructions
    = "Review the infrastructure database with the user. Use the scope they give. If the scope is unclear, ask which "
      "country, asset type or named facility to check. For a large review, agree on the first group of records.\n\n"
      "Use find_infrastructure_assets to read saved records and their revision numbers. Page through results in the "
      "agreed scope. Match each facility by ID, name and location. Check the operator, regulator or an official "
      "register. Open the source and record its URL and publication date or edition. If you cannot access a source, "
      "ask the user for it or mark the field unverified. Daily market readings do not establish installed capacity or "
      "operating status.\n\n"
      "Show the saved and proposed values side by side. Include units and source dates. Flag conflicting sources and "
      "missing fields. Keep an unknown capacity as null. Ask which corrections the user wants to submit unless they "
      "have already specified them.\n\n"
      "Call propose_infrastructure_asset for each chosen correction. Send the complete record, its stable ID and the "
      "expectedRevision returned by the search. Preserve fields outside the correction. For a new facility, check for "
      "duplicates and use expectedRevision 0. Give the reason and evidence for each change. If the stored revision "
      "changes, reread it and show the revised difference.\n\n"
      "Report the returned proposal IDs. Direct the user to Snapshots → Infrastructure to accept or dismiss each "
      "proposal. It stays pending until the user accepts it. Leave database files unchanged. Summarize the records "
      "checked and list any checks that remain open.\n";

constexpr std::string_view infrastructure_template
    = "For a scope question, ask only for the missing detail.\n\n"
      "For findings, name the location and the number of records checked. List each changed field with the facility "
      "name, saved value, proposed value, unit and dated source link. List unresolved records separately.\n\n"
      "After submitting proposals, list their IDs and pending status.\n";

}

// The JSON key is "template", a word that C++ reserves and that therefore cannot name the member.
ampora::json::Value Workflow::to_json() const
{
    ampora::json::Value out = ampora::json::Value::object();
    out["instructions"] = instructions;
    out["template"] = template_text;
    return out;
}

const std::array<BuiltIn, 3>& built_in()
{
    // The table has static storage and its views point at string literals, so the returned
    // reference and the views in it stay valid for the whole run. The tests pick rows by position.
    static constexpr std::array<BuiltIn, 3> table = {
        BuiltIn { "deliverable", deliverable_instructions, deliverable_template },
        BuiltIn { "compare", compare_instructions, compare_template },
        BuiltIn { "infrastructure", infrastructure_instructions, infrastructure_template },
    };
    return table;
}

std::string content(const files::Dir* folder, std::string_view name, std::string_view fallback)
{
    if (folder == nullptr)
        return std::string(fallback);
    // A missing file, a failed read and a file above the limit all end in the built-in text, and
    // the caller is not told which it was.
    auto text = folder->bytes(name, file_limit);
    if (!text || !ampora::utf8::valid(*text))
        return std::string(fallback);
    // Moved out of the result, since returning *text as it stands would copy the string.
    return std::move(*text);
}

ampora::Result<void> seed(const files::Dir& pellam)
{
    // Both parent folders are obtained before the first file is written, so a failure here leaves
    // no workflow file behind.
    files::Dir skills = TRY(pellam.ensure("skills"));
    files::Dir templates = TRY(pellam.ensure("templates"));
    for (const BuiltIn& workflow : built_in()) {
        // Instructions get a folder per workflow, as in skills/compare/SKILL.md, while templates
        // share one folder, as in templates/compare.md. save_part and load build the same paths,
        // so a change of layout has to be made in all three.
        files::Dir skill = TRY(skills.ensure(workflow.name));
        // new_file fails on a file that is already there, so seeding a folder twice stops at the
        // first file and keeps its content. Files written before an error stay in place.
        TRY(skill.new_file("SKILL.md", workflow.instructions));
        TRY(templates.new_file(std::string(workflow.name) + ".md", workflow.template_text));
    }
    return {};
}

// Finds the current text, from the file or from the built-in table, and writes only when it equals
// what the caller last read. The checks run from cheap to costly: name, size, then the file
// itself.
ampora::Result<void> save_part(const files::Dir& pellam, std::string_view name, WorkflowPart part,
    std::string_view expected, std::string_view text)
{
    // The name becomes part of a path further down. Only the three names in the table get that
    // far, and an unknown one is refused before any folder is touched.
    const auto& table = built_in();
    auto workflow = std::find_if(table.begin(), table.end(), [&](const BuiltIn& row) { return row.name == name; });
    if (workflow == table.end())
        return ampora::fail("Unknown workflow", ampora::ErrorKind::NotFound);
    // A text of exactly 131,072 bytes passes and one byte more is refused. Reads use the same
    // limit, so a saved file can be read back by content and by the next save.
    if (text.size() > file_limit)
        return ampora::fail("Workflow files must be 128 KiB or smaller");

    // The two branches settle the folder, the file name and the built-in text; everything after
    // them is the same for both parts.
    std::optional<files::Dir> folder;
    std::string file;
    std::string_view fallback;
    if (part == WorkflowPart::Template) {
        // ensure creates the folder when it is missing, so a first save also works in a project
        // that was never seeded.
        folder.emplace(TRY(pellam.ensure("templates")));
        file = std::string(name) + ".md";
        fallback = workflow->template_text;
    } else {
        files::Dir skills = TRY(pellam.ensure("skills"));
        folder.emplace(TRY(skills.ensure(name)));
        file = "SKILL.md";
        fallback = workflow->instructions;
    }

    // Unlike load, a save does not treat an unreadable file as missing. A failed check or read is
    // returned as an error, so the built-in text cannot stand in for content that is really there.
    bool existed = TRY(folder->exists(file));
    std::string current;
    if (existed) {
        current = TRY(folder->bytes(file, file_limit));
        // This comes before the comparison, so a file that is not UTF-8 is refused even if the
        // caller passes the same bytes as expected.
        if (!ampora::utf8::valid(current))
            return ampora::fail("stream did not contain valid UTF-8");
    } else {
        current = std::string(fallback);
    }
    // Two editors that both opened text A show the purpose: the first saves B, the second still
    // expects A, finds B and gets Stale instead of overwriting B.
    if (current != expected)
        return ampora::fail(
            "This workflow file changed. Reopen the editor to load the saved version.", ampora::ErrorKind::Stale);
    // An existing file is replaced as a whole. A missing one goes through new_file, which refuses
    // to overwrite, so a file that turned up since the exists check is kept.
    if (existed)
        return folder->atomic(file, text);
    return folder->new_file(file, text);
}

// Only looks for folders and never creates them, so reading a project leaves it unchanged.
std::map<std::string, Workflow> load(const files::Dir& pellam)
{
    // A folder that is missing or cannot be opened stands for the built-in texts.
    auto open = [](const files::Dir& parent, std::string_view name) -> std::optional<files::Dir> {
        // There are two ways to come back empty: the lookup itself failed, or it succeeded and
        // found no such folder. Both become nullopt.
        auto folder = parent.sub_if_present(name);
        if (!folder || !*folder)
            return std::nullopt;
        return std::move(**folder);
    };
    std::optional<files::Dir> skills = open(pellam, "skills");
    std::optional<files::Dir> templates = open(pellam, "templates");
    std::map<std::string, Workflow> workflows;
    for (const BuiltIn& workflow : built_in()) {
        // Each file falls back by itself. A project that holds only skills/compare/SKILL.md gets
        // its own instructions for "compare" and built-in texts for the other five.
        std::optional<files::Dir> skill = skills ? open(*skills, workflow.name) : std::nullopt;
        std::string template_file = std::string(workflow.name) + ".md";
        workflows.emplace(std::string(workflow.name),
            Workflow {
                content(skill ? &*skill : nullptr, "SKILL.md", workflow.instructions),
                content(templates ? &*templates : nullptr, template_file, workflow.template_text),
            });
    }
    return workflows;
}

}
