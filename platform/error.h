// The error value every fallible operation returns: the sentence the person reads, exactly as worded.
#pragma once

#include <cerrno>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace ampora {

// What went wrong, for callers that must react differently; the sentence alone is for people.
enum class ErrorKind {
    General,
    // The request itself is malformed: arguments, names or values that can never succeed.
    InvalidInput,
    // The thing asked for does not exist (or no longer does).
    NotFound,
    // The thing changed since the caller last read it; reading it again may help.
    Stale,
    // Something else holds what the request needs right now.
    Busy,
    // A system service, folder or setting the request relies on is not there.
    Unavailable,
    // An operating-system call failed; Error::os_code holds its errno value.
    Os,
};

struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::General;
    // The errno value of an ErrorKind::Os failure, otherwise 0.
    int os_code = 0;

    [[nodiscard]] bool is(ErrorKind wanted) const { return kind == wanted; }
};

// A value or the reason there is none. Dropping it unread is a compile error (warnings are errors):
// a failure nobody looks at is a failure nobody handles.
template<typename T>
class [[nodiscard]] Result : public std::expected<T, Error> {
    using Base = std::expected<T, Error>;

public:
    using Base::Base;
    Result() = default;
    Result(Base base)
        : Base(std::move(base))
    {
    }
};

// Marks a result that is dropped on purpose; the caller says beside it why no failure matters there.
template<typename T>
void discard(const Result<T>&)
{
}

// Shorthand for returning an error sentence from a function that yields Result<T>.
inline std::unexpected<Error> fail(std::string message, ErrorKind kind = ErrorKind::General)
{
    return std::unexpected(Error { std::move(message), kind });
}

inline std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

// An operating-system failure as the person reads it: the system's own words followed by its number,
// "<system message> (os error <number>)".
inline Error os_error(int code)
{
    return Error { std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")", ErrorKind::Os, code };
}

// The same, naming what the call was about: "<system message> (os error <number>): <about>".
inline Error os_error(int code, std::string_view about)
{
    Error error = os_error(code);
    error.message += ": ";
    error.message += about;
    return error;
}

inline std::unexpected<Error> fail_os(int code = errno) { return std::unexpected(os_error(code)); }

}

// Evaluates a Result; on error returns it from the enclosing function, otherwise yields the value.
#define TRY(expression)                                             \
    ({                                                              \
        auto&& _try_result = (expression);                          \
        if (!_try_result.has_value())                               \
            return std::unexpected(std::move(_try_result).error()); \
        std::move(_try_result).value();                             \
    })
