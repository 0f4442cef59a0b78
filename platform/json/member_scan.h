// The members of one JSON object text as slices of it, found without building any value: for
// reading a large object a member at a time. The scan only splits; each slice is still to be read
// with `read`, and a text the scan cannot split is for the caller to read whole, which names what
// is wrong with it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ampora::json {

struct MemberSlice {
    // The key as written, quotes included, escapes not yet read.
    std::string_view quoted_key;
    std::string_view value;
};

class MemberScan {
public:
    // `text` holds one object, with only whitespace around it.
    explicit MemberScan(std::string_view text);

    // The next member; nothing at the object's end, or when the text does not split as an object
    // with only whitespace after it (then `split()` is false).
    [[nodiscard]] std::optional<MemberSlice> next();
    [[nodiscard]] bool split() const { return m_state != State::Broken; }

private:
    enum class State { First, Rest, Done, Broken };

    void skip_space();
    // The end of the string that opens at `at`, past its closing quote; npos when it has none.
    size_t string_end(size_t at) const;
    // The end of the value that starts at the current position, without reading it.
    size_t value_end() const;
    std::optional<MemberSlice> broken();

    std::string_view m_text;
    size_t m_at = 0;
    State m_state = State::First;
};

// The text of a string slice such as a key: read when it holds escapes or bytes outside printable
// ASCII, otherwise taken as written. Nothing when the slice is not one valid JSON string.
[[nodiscard]] std::optional<std::string> string_text(std::string_view quoted);

}
