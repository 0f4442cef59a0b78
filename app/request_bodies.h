// How large each command's request body may be, and where its arguments carry byte arrays.
#pragma once

#include "library/store/row.h"
#include "platform/shell/request_router.h"

#include <string_view>

namespace quillon_lib {

// The page sends an upload's bytes as a JSON array of numbers: at most four characters a byte
// ("255,"), so the largest original (256 MiB) takes 1 GiB of text. The rest of the request (the
// item with its text, the folder, the session) is given 64 MiB beside it.
inline constexpr uint64_t upload_request_limit = 4 * library::store::original_limit + 64ull * 1024 * 1024;

ampora::shell::BodyRule request_body(std::string_view command);

}
