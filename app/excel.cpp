// Workbook copies.
#include "app/excel.h"

#include "library/files/io_seam.h"
#include "platform/fs/unique_fd.h"
#include "platform/runtime/runtime.h"
#include "platform/text/hex.h"
#include "platform/text/utf8.h"
#include "platform/uuid/uuid.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quillon_lib::excel {

namespace asio = boost::asio;
namespace io = library::files::io;
using ampora::os_error;
using ampora::Result;

namespace {

constexpr std::string_view zip_signature("PK\x03\x04", 4);

bool ends_with_xlsx(std::string_view name)
{
    if (name.size() < 5)
        return false;
    std::string tail(name.substr(name.size() - 5));
    for (auto& c : tail)
        c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    return tail == ".xlsx";
}

// %XX sequences become their byte; a "%" not followed by two hexadecimal digits stays as it is.
std::string percent_decoded(std::string_view text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && ampora::text::hex_value(text[i + 1]) >= 0
            && ampora::text::hex_value(text[i + 2]) >= 0) {
            decoded.push_back(
                static_cast<char>(ampora::text::hex_value(text[i + 1]) * 16 + ampora::text::hex_value(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

bool control_character(unsigned char c) { return c < 0x20 || c == 0x7F; }

// ".tmp" and six random letters and digits.
std::string temporary_name()
{
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6];
    ampora::random_bytes(random, sizeof random);
    std::string name = ".tmp";
    for (unsigned char byte : random)
        name.push_back(alphabet[byte % alphabet.size()]);
    return name;
}

}

std::string suggested_name(const std::optional<std::string>& header)
{
    const std::string fallback = "Workbook.xlsx";
    if (!header)
        return fallback;
    for (unsigned char c : *header) {
        if (!((c >= 0x20 && c <= 0x7E) || c == '\t'))
            return fallback;
    }
    std::string name = percent_decoded(*header);
    if (!ampora::utf8::valid(name) || name.find_first_of("/\\") != std::string::npos)
        return fallback;
    // A decoded line break, NUL or other control character has no place in a file name.
    for (unsigned char c : name) {
        if (control_character(c))
            return fallback;
    }
    return ends_with_xlsx(name) ? name : fallback;
}

bool chosen_name_fits(const std::filesystem::path& chosen)
{
    std::string name = chosen.filename().string();
    size_t dot = name.rfind('.');
    return dot != std::string::npos && dot != 0 && name.size() - dot == 5 && ends_with_xlsx(name);
}

Result<void> write_copy(const std::filesystem::path& target, std::string_view bytes)
{
    std::filesystem::path folder = target.parent_path();
    if (folder.empty() || !target.has_filename())
        return ampora::fail_os(EINVAL);
    ampora::fs::UniqueFd parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent)
        return ampora::fail_os();

    std::string temporary;
    ampora::fs::UniqueFd fd;
    for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
        temporary = temporary_name();
        fd.reset(::openat(parent.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd && errno != EEXIST)
            return ampora::fail_os();
    }
    if (!fd)
        return ampora::fail_os(EEXIST);

    auto abandon = [&](ampora::Error error) -> Result<void> {
        fd.reset();
        ::unlinkat(parent.get(), temporary.c_str(), 0);
        return std::unexpected(std::move(error));
    };
    for (size_t written = 0; written < bytes.size();) {
        ssize_t put = io::write(fd.get(), bytes.data() + written, bytes.size() - written, temporary);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            auto error = put < 0 ? os_error(errno) : ampora::Error { "failed to write whole buffer" };
            error.message += " at path \"" + (folder / temporary).string() + "\"";
            return abandon(std::move(error));
        }
        written += static_cast<size_t>(put);
    }
    if (io::fsync(fd.get(), temporary) != 0)
        return abandon(os_error(errno));
    if (::close(fd.release()) != 0)
        return abandon(os_error(errno));
    if (io::rename(parent.get(), temporary, parent.get(), target.filename().string(), 0) != 0)
        return abandon(os_error(errno));
    return {};
}

asio::awaitable<Result<void>> save_excel_copy(
    const ampora::shell::InvokeBody& request, std::shared_ptr<ampora::shell::Dialogs> dialogs)
{
    if (!request.is_bytes())
        co_return std::unexpected(ampora::Error { "Missing workbook bytes" });
    const std::string& bytes = std::get<ampora::shell::Bytes>(request.body).data;
    if (!std::string_view(bytes).starts_with(zip_signature))
        co_return std::unexpected(ampora::Error { "The exported workbook is invalid" });

    std::optional<std::string> header;
    if (auto found = request.headers.find("x-workbook-name"); found != request.headers.end())
        header = found->second;
    ampora::shell::SaveDialog dialog { "Save Excel copy", suggested_name(header), "Excel workbook", { "xlsx" } };
    auto chosen = co_await dialogs->save(std::move(dialog));
    if (!chosen)
        co_return std::unexpected(chosen.error());
    if (!*chosen)
        co_return Result<void> {};
    if (!chosen_name_fits(**chosen))
        co_return std::unexpected(ampora::Error { "Choose a filename ending in .xlsx" });

    // The request outlives the task, so the job may read its body in place.
    auto job = [target = **chosen, body = std::string_view(bytes)] { return write_copy(target, body); };
    co_return co_await ampora::runtime::run_blocking(std::move(job));
}

}
