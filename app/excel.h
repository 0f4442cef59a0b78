// Saving a copy of a workbook the page put together: the body and name checks, the save dialog,
// the chosen name's check and the replacing write.
#pragma once

#include "platform/error.h"
#include "platform/shell/dialogs.h"
#include "platform/shell/invoke.h"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::excel {

// The name the save dialog suggests for the `x-workbook-name` header value: the percent-decoded
// value when it is visible ASCII (or tabs), decodes to UTF-8 without control characters, "/" or
// "\", and ends in ".xlsx"; otherwise "Workbook.xlsx".
[[nodiscard]] std::string suggested_name(const std::optional<std::string>& header);

// Whether the chosen file's name ends in ".xlsx" (any case) after a dot that does not start it.
[[nodiscard]] bool chosen_name_fits(const std::filesystem::path& chosen);

// Writes the bytes to a ".tmpXXXXXX" file (0600) beside the target, flushes it and renames it over
// the target; on failure the temporary is removed and the target is untouched. Blocking.
[[nodiscard]] ampora::Result<void> write_copy(const std::filesystem::path& target, std::string_view bytes);

// The command body.
[[nodiscard]] boost::asio::awaitable<ampora::Result<void>> save_excel_copy(
    const ampora::shell::InvokeBody& request, std::shared_ptr<ampora::shell::Dialogs> dialogs);

}
