// Gzip-compressed tar archives made in a test, with any entry names and kinds an attacker could
// write (absolute names, "..", links).
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <vector>

namespace ampora::fakes {

// Packs a list of entries into a gzip-compressed tar archive in memory and returns its bytes as a
// string. Entries are written in list order, and the kind decides which of the other fields count:
// a file uses its content, a link uses its target, a folder neither.
struct TarEntry {
    enum class Kind { File, Folder, Symlink, Hardlink };
    std::string name;
    std::string content;
    Kind kind = Kind::File;
    unsigned mode = 0644;
    // Where a link points.
    std::string target;
};

inline std::string make_tar_gz(const std::vector<TarEntry>& entries)
{
    // libarchive writes into this fixed buffer and cannot grow it, so the compressed archive has
    // to fit in 1,114,112 bytes.
    std::string out(1024 * 1024 + 65536, '\0');
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_memory(writer, out.data(), out.size(), &used);
    for (auto& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.c_str());
        archive_entry_set_perm(entry, item.mode);
        switch (item.kind) {
        case TarEntry::Kind::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The tar header carries the size ahead of the data, so it is set before the header is
            // written.
            archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
            break;
        case TarEntry::Kind::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case TarEntry::Kind::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.target.c_str());
            break;
        case TarEntry::Kind::Hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, item.target.c_str());
            break;
        }
        archive_write_header(writer, entry);
        if (item.kind == TarEntry::Kind::File)
            archive_write_data(writer, item.content.data(), item.content.size());
        archive_entry_free(entry);
    }
    // Closing writes out what the gzip filter still holds, so the final length is in used only
    // after this.
    archive_write_close(writer);
    archive_write_free(writer);
    out.resize(used);
    return out;
}

}
