// File-name tests of items.
#include "library/store/item_names.h"

#include "platform/text/utf8.h"

#include <algorithm>
#include <array>

namespace quillon_lib::library::store {

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        // Bytes outside A to Z, those of multibyte UTF-8 characters included, pass unchanged, so
        // the length stays the same and no locale is consulted.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

namespace {

template<size_t N>
bool one_of(const std::string& value, const std::array<std::string_view, N>& list)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}

std::string_view file_name(std::string_view path)
{
    size_t slash = path.rfind('/');
    // A path ending in a slash gives an empty name. The result is a view into the caller's
    // characters and must not outlive them.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ext(std::string_view path)
{
    std::string_view name = file_name(path);
    size_t dot = name.rfind('.');
    // A dot that opens the name starts no extension: ".notes" gives "", while "a.tar.gz" gives
    // "GZ".
    if (name == ".." || dot == std::string_view::npos || dot == 0)
        return "";
    std::string_view extension = name.substr(dot + 1);
    if (!ampora::utf8::valid(extension))
        return "";
    std::string out(extension);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool note_text(std::string_view path)
{
    static constexpr std::array<std::string_view, 6> notes = { "MD", "MDX", "TXT", "HTM", "HTML", "MARKDOWN" };
    return one_of(ext(path), notes);
}

bool source_text(std::string_view path)
{
    static constexpr std::array<std::string_view, 4> data = { "JSON", "CSV", "TSV", "LOG" };
    return note_text(path) || one_of(ext(path), data);
}

// Tests the end of the whole name, since ext sees only "JSON" in "Plan.Univer.JSON"; such a sheet
// passes source_text as well.
bool sheet_file(std::string_view path) { return ascii_lower(file_name(path)).ends_with(".univer.json"); }

bool visualization_file(std::string_view path) { return ascii_lower(file_name(path)).ends_with(".d3.js"); }

bool editable_document(std::string_view path)
{
    return note_text(path) || sheet_file(path) || visualization_file(path);
}

}
