// The error value every fallible operation returns: the sentence the person reads, exactly as worded.
#pragma once

#include <cerrno>
#include <cstring>
#include <expected>
#include <string>
#include <utility>

namespace ampora {

struct Error {
    std::string message;

    static Error from_errno(int code) { return Error { std::strerror(code) }; }
    static Error from_errno() { return from_errno(errno); }
};

template<typename T>
using Result = std::expected<T, Error>;

// Shorthand for returning an error sentence from a function that yields Result<T>.
inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error { std::move(message) }); }

inline std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

inline std::unexpected<Error> fail_errno(int code = errno) { return std::unexpected(Error::from_errno(code)); }

}

// Evaluates a Result; on error returns it from the enclosing function, otherwise yields the value.
#define TRY(expression)                                             \
    ({                                                              \
        auto&& _try_result = (expression);                          \
        if (!_try_result.has_value())                               \
            return std::unexpected(std::move(_try_result).error()); \
        std::move(_try_result).value();                             \
    })
