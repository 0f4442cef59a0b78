// The checks before an original is handed to the desktop.
#include "library/original_action/perform.h"

#include "library/files/document_type.h"
#include "library/store/item_names.h"
#include "platform/fs/unique_fd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace quillon_lib::library::original_action {

namespace {

constexpr const char* not_a_document = "Use Show in folder for this file type.";

// Scripts, Windows, ELF and Mach-O programs, and universal binaries in either byte order.
bool program_signature(std::string_view head)
{
    static constexpr std::array<std::string_view, 11> signatures = { "#!", "MZ",
        "\x7f"
        "ELF",
        "\xfe\xed\xfa\xce", "\xfe\xed\xfa\xcf", "\xce\xfa\xed\xfe", "\xcf\xfa\xed\xfe", "\xca\xfe\xba\xbe",
        "\xca\xfe\xba\xbf", "\xbe\xba\xfe\xca", "\xbf\xba\xfe\xca" };
    return std::any_of(
        signatures.begin(), signatures.end(), [&](std::string_view signature) { return head.starts_with(signature); });
}

}

ampora::Result<std::filesystem::path> verify(const LocalOriginal& original, OriginalAction action)
{
    auto status = TRY(files::status_of(original.file.fd()));
    if (action == OriginalAction::Open) {
        if (!files::document_type(store::ext(original.path.filename().string()), status))
            return ampora::fail(not_a_document);
        std::array<char, 4> head {};
        ssize_t read = 0;
        do
            read = ::pread(original.file.fd(), head.data(), head.size(), 0);
        while (read < 0 && errno == EINTR);
        if (read < 0)
            return ampora::fail_os();
        if (program_signature(std::string_view(head.data(), static_cast<size_t>(read))))
            return ampora::fail(not_a_document);
    }
    // The path is looked at once more without following a final link: a file renamed over it or
    // a link put in its place since the lookup is another file.
    ampora::fs::UniqueFd named(::open(original.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (named.get() < 0)
        return ampora::fail_os();
    auto now = TRY(files::status_of(named.get()));
    if (!now.is_regular() || files::identity(now) != files::identity(status))
        return ampora::fail("The original changed. Refresh the library and try again.", ampora::ErrorKind::Stale);
    return original.path;
}

}
