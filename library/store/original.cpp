// Reading originals, verified local originals and PDF sources of the open library.
#include "library/store/original.h"

#include "library/store/item_names.h"
#include "library/store/library.h"

#include <array>
#include <cstring>
#include <utility>

namespace quillon_lib::library::store {

using ampora::fail;

// Originals are read whole up to this size.
static constexpr const char* original_changed = "The original changed. Refresh the library and try again.";

std::string Original::json_text() const
{
    // Written straight from a table of the 256 number texts: as a value tree the array would
    // cost 16 bytes per byte of the original, and more again while it is freed.
    struct Number {
        char digits[4];
        uint8_t length;
    };
    static const auto numbers = [] {
        std::array<Number, 256> texts {};
        for (unsigned value = 0; value < 256; ++value) {
            std::string digits = std::to_string(value);
            std::memcpy(texts[value].digits, digits.data(), digits.size());
            texts[value].length = static_cast<uint8_t>(digits.size());
        }
        return texts;
    }();
    std::string text;
    text.reserve(name.size() + type.size() + bytes.size() * 4 + 64);
    text += R"({"name":)";
    text += ampora::json::write(ampora::json::Value(name));
    text += R"(,"type":)";
    text += ampora::json::write(ampora::json::Value(type));
    text += R"(,"bytes":[)";
    size_t start = text.size();
    text.resize(start + bytes.size() * 4);
    char* out = text.data() + start;
    for (unsigned char byte : bytes) {
        const Number& number = numbers[byte];
        std::memcpy(out, number.digits, 4);
        out += number.length;
        *out++ = ',';
    }
    if (!bytes.empty())
        --out; // no comma after the last number
    text.resize(static_cast<size_t>(out - text.data()));
    text += "]}";
    return text;
}

std::string media_type(std::string_view path, const ampora::json::Value& meta)
{
    if (meta.is_object() && meta.contains("mime") && meta["mime"].is_string())
        return meta["mime"].get<std::string>();
    static const std::pair<std::string_view, std::string_view> types[] = {
        { "PDF", "application/pdf" },
        { "MD", "text/markdown" },
        { "MDX", "text/markdown" },
        { "MARKDOWN", "text/markdown" },
        { "HTM", "text/html" },
        { "HTML", "text/html" },
        { "TXT", "text/plain" },
        { "LOG", "text/plain" },
        { "CSV", "text/csv" },
        { "TSV", "text/tab-separated-values" },
        { "JSON", "application/json" },
        { "PNG", "image/png" },
        { "JPG", "image/jpeg" },
        { "JPEG", "image/jpeg" },
        { "XLSX", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
        { "DOCX", "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
    };
    std::string extension = ext(path);
    for (const auto& [name, type] : types) {
        if (name == extension)
            return std::string(type);
    }
    return "application/octet-stream";
}

static Result<const Entry*> entry_of(const Project& project, std::string_view item_id)
{
    auto entry = project.index().entries.find(std::string(item_id));
    if (entry == project.index().entries.end())
        return fail("Unknown file", ampora::ErrorKind::NotFound);
    return &entry->second;
}

Result<Original> Library::original(std::string_view item_id)
{
    auto project = TRY(owning(item_id));
    const Entry* entry = TRY(entry_of(project, item_id));
    auto parent = TRY(project.locate(item_id));
    Original original;
    original.bytes = TRY(parent.folder.bytes(parent.leaf, original_limit));
    original.name = std::string(file_name(entry->path));
    original.type = media_type(entry->path, entry->meta);
    return original;
}

Result<original_action::LocalOriginal> Library::local_original(std::string_view item_id)
{
    auto project = TRY(owning(item_id));
    const Entry* entry = TRY(entry_of(project, item_id));
    auto parent = TRY(project.locate(item_id));
    files::File file = TRY(parent.folder.file(parent.leaf));
    auto status = TRY(files::status_of(file.fd()));
    if (files::identity(status) != entry->identity)
        return fail(original_changed, ampora::ErrorKind::Stale);
    return original_action::LocalOriginal { m_root / project.name() / entry->path.view(), std::move(file) };
}

Result<std::optional<PdfSource>> Project::pdf_source(Project project, std::string_view item_id)
{
    const Entry* entry = TRY(entry_of(project, item_id));
    bool pdf = ext(entry->path) == "PDF"
        || (entry->meta->is_object() && entry->meta->contains("mime") && (*entry->meta)["mime"] == "application/pdf");
    if (!entry->path.starts_with("Sources/") || !pdf)
        return fail("Expected a PDF source");
    auto parent = TRY(project.locate(item_id));
    // A file that is gone, or replaced by a folder or a link, is answered as changed.
    auto file = parent.folder.file(parent.leaf);
    if (!file)
        return std::optional<PdfSource>();
    auto status = TRY(files::status_of(file->fd()));
    if (files::identity(status) != entry->identity)
        return std::optional<PdfSource>();
    std::string name(file_name(entry->path));
    files::Dir nightly = std::move(project.m_nightly);
    return std::optional<PdfSource>(
        PdfSource { std::move(name), std::move(nightly), std::move(parent.folder), std::move(*file) });
}

Result<PdfSource> Library::pdf_source(std::string_view item_id)
{
    std::optional<Project> chosen;
    if (m_pdf_project) {
        auto root = TRY(files::Dir::root(m_root, files::Create::No));
        if (root) {
            auto remembered = TRY(Project::open(*root, *m_pdf_project));
            if (remembered && remembered->index().entries.contains(std::string(item_id)))
                chosen = std::move(remembered);
        }
        if (!chosen)
            m_pdf_project.reset();
    }
    if (!chosen)
        chosen = TRY(owning(item_id));
    m_pdf_project = chosen->name();
    if (auto source = TRY(Project::pdf_source(std::move(*chosen), item_id)))
        return std::move(*source);

    // The file no longer matches its entry: refresh every index and look once more.
    TRY(snapshot());
    auto project = TRY(owning(item_id));
    m_pdf_project = project.name();
    if (auto source = TRY(Project::pdf_source(std::move(project), item_id)))
        return std::move(*source);
    return fail(original_changed, ampora::ErrorKind::Stale);
}

}
