// The walk of a project's folders: what the listing takes from each file, written over the last
// walk so that an unchanged project is walked again without allocating, or compared with the record
// a listing keeps of it.
#include "library/store/project_scan.h"

#include "library/files/document_type.h"
#include "library/store/abandoned_temporaries.h"
#include "library/store/item_names.h"
#include "platform/time/utc.h"

#include <algorithm>
#include <deque>

namespace quillon_lib::library::store {

using ampora::fail;

namespace {

std::optional<std::string> rfc3339_millis(const files::Timestamp& time)
{
    if (time.nanoseconds < 0 || time.nanoseconds >= 1'000'000'000)
        return std::nullopt;
    auto moment = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(time.seconds) + std::chrono::nanoseconds(time.nanoseconds)));
    return ampora::utc::format_rfc3339(moment, 3);
}

// Everything the listing takes from a file comes from its path and its status. The status-change
// time is compared too: it moves with every write, even one that keeps the modification time.
bool same_status(const files::Status& x, const files::Status& y)
{
    return x.device == y.device && x.inode == y.inode && x.size == y.size && x.mode == y.mode
        && x.modified == y.modified && x.changed == y.changed && x.born == y.born;
}

// Writes a walk over the entries of an earlier one and notes whether it found anything else: an
// entry found as it was is left as it is, described, so walking an unchanged project again
// allocates nothing and needs no second walk to compare with. Drops what is left over at the end.
class ScanWriter {
public:
    explicit ScanWriter(ProjectScan& scan)
        : m_scan(scan)
        , m_first(scan.files.empty())
    {
    }

    void found_file(std::string_view kind, const files::Status& status, bool openable, const std::string& prefix,
        std::string_view name)
    {
        if (m_files < m_scan.files.size()) {
            ScannedFile& file = m_scan.files[m_files++];
            if (file.kind == kind && file.openable == openable && same_status(file.status, status)
                && at_path(file.path, prefix, name))
                return;
            m_change = ScanChange::Changed;
            file.identity.clear();
            file.revision.clear();
            file.created.reset();
            file.modified.reset();
            fill(file, kind, status, openable, prefix, name);
            return;
        }
        m_change = ScanChange::Changed;
        // Past the first walk, a project grows by a capture at a time: room for an eighth more
        // rather than twice as much, as every walk stays resident.
        if (!m_first && m_scan.files.size() == m_scan.files.capacity())
            m_scan.files.reserve(m_scan.files.size() + m_scan.files.size() / 8 + 64);
        ++m_files;
        fill(m_scan.files.emplace_back(), kind, status, openable, prefix, name);
    }

    void found_folder(const std::string& path)
    {
        if (m_folders < m_scan.folders.size()) {
            std::string& folder = m_scan.folders[m_folders++];
            if (folder != path) {
                m_change = ScanChange::Changed;
                folder.assign(path);
            }
            return;
        }
        m_change = ScanChange::Changed;
        ++m_folders;
        m_scan.folders.push_back(path);
    }

    ScanChange finish()
    {
        if (m_files != m_scan.files.size() || m_folders != m_scan.folders.size())
            m_change = ScanChange::Changed;
        m_scan.files.resize(m_files);
        m_scan.folders.resize(m_folders);
        // The first walk grew its room by doubling; what it did not fill would stay resident.
        if (m_first && m_scan.files.capacity() - m_files > m_files / 8)
            m_scan.files.shrink_to_fit();
        return m_change;
    }

    bool stopped() const { return false; }

private:
    static bool at_path(const std::string& path, const std::string& prefix, std::string_view name)
    {
        return path.size() == prefix.size() + 1 + name.size() && path.starts_with(prefix) && path[prefix.size()] == '/'
            && path.ends_with(name);
    }

    static void fill(ScannedFile& file, std::string_view kind, const files::Status& status, bool openable,
        const std::string& prefix, std::string_view name)
    {
        file.kind = kind;
        file.status = status;
        file.openable = openable;
        // Room for the whole path at once: grown from the prefix's, it would double.
        file.path.reserve(prefix.size() + 1 + name.size());
        file.path.assign(prefix);
        file.path += '/';
        file.path += name;
    }

    ProjectScan& m_scan;
    const bool m_first;
    size_t m_files = 0;
    size_t m_folders = 0;
    ScanChange m_change = ScanChange::Same;
};

// What a record holds of one file, appended to `out`: its path as the part it shares with the
// path before it (`last`, which becomes this one's) and the rest, as the files of one folder
// follow one another.
// How much of a path it shares with the file's before it, kept once in a record.
uint32_t shared_prefix(std::string_view path, std::string_view last)
{
    return uint32_t(std::ranges::mismatch(path, last).in1 - path.begin());
}

void append_file(std::string& out, std::string_view kind, const files::Status& status, bool openable,
    std::string_view path, std::string& last)
{
    auto put = [&out](const auto& value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); };
    out += kind.empty() ? '\0' : kind.front();
    out += openable ? '1' : '0';
    put(status.device);
    put(status.inode);
    put(status.size);
    put(status.mode);
    put(status.modified);
    put(status.changed);
    out += status.born ? '1' : '0';
    put(status.born.value_or(files::Timestamp {}));
    const auto shared = shared_prefix(path, last);
    put(shared);
    put(uint32_t(path.size() - shared));
    out += path.substr(shared);
    last.assign(path);
}

void append_folder(std::string& out, std::string_view path)
{
    const auto size = uint32_t(path.size());
    out.append(reinterpret_cast<const char*>(&size), sizeof size);
    out += path;
}

// Compares a walk with a record as it goes, stopping at the first difference.
class RecordMatcher {
public:
    explicit RecordMatcher(const WalkRecord& record)
        : m_record(record)
    {
    }

    void found_file(std::string_view kind, const files::Status& status, bool openable, const std::string& prefix,
        std::string_view name)
    {
        m_path.assign(prefix);
        m_path += '/';
        m_path += name;
        m_one.clear();
        append_file(m_one, kind, status, openable, m_path, m_last_path);
        matches(m_record.files, m_files_at);
    }
    void found_folder(const std::string& path)
    {
        m_one.clear();
        append_folder(m_one, path);
        matches(m_record.folders, m_folders_at);
    }
    bool stopped() const { return m_changed; }
    ScanChange finish() const
    {
        const bool same = !m_changed && m_files_at == m_record.files.size() && m_folders_at == m_record.folders.size();
        return same ? ScanChange::Same : ScanChange::Changed;
    }

private:
    void matches(const std::string& recorded, size_t& at)
    {
        if (recorded.compare(at, m_one.size(), m_one) != 0)
            m_changed = true;
        at += m_one.size();
    }

    const WalkRecord& m_record;
    std::string m_one;
    std::string m_path;
    std::string m_last_path;
    size_t m_files_at = 0;
    size_t m_folders_at = 0;
    bool m_changed = false;
};

// The walk of one project's top folders in a fixed order, each file and folder handed to `sink`.
template<typename Sink>
class Walker {
public:
    explicit Walker(Sink& sink, CaptureSweep sweep = CaptureSweep::No)
        : m_sink(sink)
        , m_sweep(sweep)
    {
    }

    ampora::Result<void> walk_project(const files::Dir& project)
    {
        static constexpr std::pair<const char*, std::string_view> tops[] = {
            { "Sources", "source" },
            { "Sessions", "chat" },
            { "Deliverables", "deliverable" },
        };
        for (const auto& [top, kind] : tops) {
            auto folder = TRY(project.sub_if_present(top));
            if (!folder)
                return fail(std::string("Folder ") + top + " no longer exists.", ampora::ErrorKind::NotFound);
            TRY(walk(*folder, top, kind, 0));
            if (m_sink.stopped())
                break;
        }
        return {};
    }

private:
    ampora::Result<void> walk(files::Dir& folder, const std::string& prefix, std::string_view kind, int depth)
    {
        if (depth > folder_depth_limit)
            return fail("Project exceeds 64 nested folders");
        // Each depth keeps its listing's room for the rest of the walk; a deque never moves a
        // listing that a shallower folder is still going through.
        if (m_names.size() <= static_cast<size_t>(depth))
            m_names.emplace_back();
        files::FolderNames& names = m_names[static_cast<size_t>(depth)];
        // Named, so that the person learns which folder keeps the project from being listed.
        if (auto listed = folder.read_names(names); !listed)
            return fail(
                "the folder " + prefix + " cannot be read (" + listed.error().message + ")", listed.error().kind);
        if (m_sweep == CaptureSweep::Yes && depth == 2 && prefix.starts_with("Sources/Captures/"))
            sweep_capture_folder(folder, names);
        std::string path;
        for (const files::ListedName& entry : names.entries()) {
            if (m_sink.stopped())
                return {};
            if (!files::visible_name(entry.name))
                continue;
            if (entry.kind == files::EntryKind::Folder) {
                path.assign(prefix);
                path += '/';
                path += entry.name;
                auto opened = folder.listed_sub(entry);
                if (!opened)
                    return fail(
                        "the folder " + path + " cannot be read (" + opened.error().message + ")", opened.error().kind);
                auto& child = *opened;
                if (!child)
                    return fail(
                        "Folder " + std::string(entry.name) + " no longer exists.", ampora::ErrorKind::NotFound);
                TRY(walk(*child, path, kind, depth + 1));
                m_sink.found_folder(path);
            } else if (entry.kind == files::EntryKind::File) {
                if (kind == "chat" && ext(entry.name) != "JSON")
                    continue;
                // One status call on the name, never following a link: as much as opening the file
                // would tell, for a third of the system calls.
                const files::Status status = TRY(folder.listed_status(entry));
                if (!status.is_regular())
                    continue;
                m_sink.found_file(kind, status, files::document_type(ext(entry.name), status), prefix, entry.name);
            }
        }
        return {};
    }

    Sink& m_sink;
    const CaptureSweep m_sweep;
    std::deque<files::FolderNames> m_names;
};

}

void describe(ScannedFile& file)
{
    file.identity = files::identity(file.status);
    file.revision = files::token(file.status);
    if (file.kind == "deliverable") {
        if (file.status.born)
            file.created = rfc3339_millis(*file.status.born);
        file.modified = rfc3339_millis(file.status.modified);
    }
}

ampora::Result<ProjectScan> scan_project(const files::Dir& project, size_t expected_files)
{
    ProjectScan scan;
    scan.files.reserve(expected_files);
    TRY(scan_project(project, scan));
    return scan;
}

ampora::Result<ScanChange> scan_project(const files::Dir& project, ProjectScan& scan, CaptureSweep sweep)
{
    ScanWriter writer(scan);
    TRY(Walker(writer, sweep).walk_project(project));
    return writer.finish();
}

WalkRecord record_of(const ProjectScan& scan)
{
    WalkRecord record;
    record.file_count = scan.files.size();
    // Sized before it is written: grown by doubling and then shrunk, the record of years of captures
    // was held twice over at once, at the top of the first listing's memory.
    std::string fixed;
    std::string none;
    append_file(fixed, "", files::Status {}, false, "", none);
    size_t files_size = 0;
    std::string_view last;
    for (const auto& file : scan.files) {
        files_size += fixed.size() + file.path.size() - shared_prefix(file.path, last);
        last = file.path;
    }
    size_t folders_size = 0;
    for (const auto& folder : scan.folders)
        folders_size += sizeof(uint32_t) + folder.size();
    record.files.reserve(files_size);
    record.folders.reserve(folders_size);
    std::string last_path;
    for (const auto& file : scan.files)
        append_file(record.files, file.kind, file.status, file.openable, file.path, last_path);
    for (const auto& folder : scan.folders)
        append_folder(record.folders, folder);
    return record;
}

ampora::Result<ScanChange> walk_against(const files::Dir& project, const WalkRecord& record, CaptureSweep sweep)
{
    RecordMatcher matcher(record);
    TRY(Walker(matcher, sweep).walk_project(project));
    return matcher.finish();
}

}
