// Which files the system may open with its default application.
#include "library/files/document_type.h"

#include <algorithm>
#include <array>

namespace quillon_lib::library::files {

bool document_type(std::string_view extension, const Status& status)
{
    if ((status.mode & 0111) != 0)
        return false;
    static constexpr std::array<std::string_view, 21> documents = { "MD", "TXT", "LOG", "HTM", "PDF", "CSV", "TSV",
        "PNG", "JPG", "GIF", "BMP", "TIF", "HTML", "JSON", "XLSX", "DOCX", "PPTX", "JPEG", "WEBP", "TIFF", "MARKDOWN" };
    return std::find(documents.begin(), documents.end(), extension) != documents.end();
}

}
