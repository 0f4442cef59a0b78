// Operating-system failures as the command surface words them: the system's own message and number.
#pragma once

#include "platform/error.h"

#include <string>

namespace quillon_lib::library::files {

// "<system message> (os error <number>)"
[[nodiscard]] inline ampora::Error ioerr(int error_number)
{
    return ampora::Error { std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number)
        + ")" };
}

[[nodiscard]] inline std::unexpected<ampora::Error> fail_os(int error_number = errno)
{
    return std::unexpected(ioerr(error_number));
}

}
