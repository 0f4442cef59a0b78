// Whether a library file may be handed to the system's default application.
#pragma once

#include "library/files/status.h"

#include <string_view>

namespace quillon_lib::library::files {

// Never for a file with an execute bit; otherwise for the document and image extensions
// (upper case, as store::ext gives them).
[[nodiscard]] bool document_type(std::string_view extension, const Status& status);

}
