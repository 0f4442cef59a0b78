// Removal records: their JSON form and how each one is carried out.
#include "library/store/removal_records.h"

#include "platform/time/utc.h"

namespace quillon_lib::library::store {

using record::child;
using record::Path;
using record::Read;

namespace capture_deletion {

static bool digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "HH-MM-SS" with each part in range.
static bool clock_time(std::string_view text)
{
    if (text.size() != 8 || text[2] != '-' || text[5] != '-')
        return false;
    auto part = [&](size_t at) { return std::string_view(text).substr(at, 2); };
    if (!digits(part(0)) || !digits(part(3)) || !digits(part(6)))
        return false;
    // Every capture file of every listing is checked: two digits are read without a conversion call.
    auto number = [&](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    return number(0) < 24 && number(3) < 60 && number(6) < 60;
}

bool key_valid(std::string_view key)
{
    if (key.starts_with("day-")) {
        if (key.size() < 15 || key[14] != '-' || !ampora::utc::parse_day(key.substr(4, 10)))
            return false;
        key.remove_prefix(15);
    }
    // "%Y-%m-%dT%H-%M-%S", an optional fraction of up to nine digits, "Z".
    if (key.size() < 20 || key[10] != 'T' || !key.ends_with('Z'))
        return false;
    if (!ampora::utc::parse_day(key.substr(0, 10)) || !clock_time(key.substr(11, 8)))
        return false;
    std::string_view fraction = key.substr(19, key.size() - 20);
    if (fraction.empty())
        return true;
    return fraction.front() == '.' && fraction.size() <= 10 && digits(fraction.substr(1));
}

static bool country_file(std::string_view name)
{
    return name.size() == 7 && name.ends_with(".json") && name[0] >= 'A' && name[0] <= 'Z' && name[1] >= 'A'
        && name[1] <= 'Z';
}

ampora::Result<void> Removal::finish(const files::Dir& captures) const
{
    std::string day_index = ".history-days-v1-disk-item-energy-capture-" + key + ".json";
    if (!key_valid(key) || (name != "Europe.json" && name != day_index && !country_file(name)))
        return ampora::fail("Invalid snapshot cleanup record");
    if (!TRY(captures.exists(key)))
        return {};
    files::Dir folder = TRY(captures.sub(key));
    TRY(folder.remove_revision(name, revision, stage, files::LinkCheck::SingleLink));
    TRY(captures.remove_empty_dir(key));
    return captures.sync();
}

}

namespace deliverable_deletion {

ampora::Result<void> Removal::finish(const files::Dir& project) const
{
    if (path.size() <= 12 || !path.starts_with("Deliverables/"))
        return ampora::fail("Invalid deliverable cleanup record.");
    auto parent = TRY(project.parent_if_present(path));
    if (!parent)
        return {};
    return parent->folder.remove_revision(parent->leaf, revision, stage, files::LinkCheck::Any);
}

}

static Read<ampora::Uuid> read_stage(const ampora::json::Value& value, const Path& at)
{
    auto text = TRY(record::uuid_text(value, at));
    return *ampora::Uuid::parse(text);
}

Read<capture_deletion::Removal> read_capture_removal(const ampora::json::Value& value, const Path& at)
{
    capture_deletion::Removal removal;
    TRY(record::members(value, "struct Removal", at, { "key", "name", "revision", "stage" },
        [&](const std::string& key, const ampora::json::Value& member, const Path& here) -> Read<void> {
            if (key == "key")
                removal.key = TRY(record::text(member, here));
            else if (key == "name")
                removal.name = TRY(record::text(member, here));
            else if (key == "revision")
                removal.revision = TRY(record::text(member, here));
            else if (key == "stage")
                removal.stage = TRY(read_stage(member, here));
            return {};
        }));
    return removal;
}

Read<deliverable_deletion::Removal> read_deliverable_removal(const ampora::json::Value& value, const Path& at)
{
    deliverable_deletion::Removal removal;
    TRY(record::members(value, "struct Removal", at, { "path", "revision", "stage" },
        [&](const std::string& key, const ampora::json::Value& member, const Path& here) -> Read<void> {
            if (key == "path")
                removal.path = TRY(record::text(member, here));
            else if (key == "revision")
                removal.revision = TRY(record::text(member, here));
            else if (key == "stage")
                removal.stage = TRY(read_stage(member, here));
            return {};
        }));
    return removal;
}

ampora::json::Value to_json(const capture_deletion::Removal& removal)
{
    ampora::json::Value out = ampora::json::Value::object();
    out["key"] = removal.key;
    out["name"] = removal.name;
    out["revision"] = removal.revision;
    out["stage"] = removal.stage.to_string();
    return out;
}

ampora::json::Value to_json(const deliverable_deletion::Removal& removal)
{
    ampora::json::Value out = ampora::json::Value::object();
    out["path"] = removal.path;
    out["revision"] = removal.revision;
    out["stage"] = removal.stage.to_string();
    return out;
}

}
