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

// What may follow the object a scan splits.
enum class AfterObject { OnlySpace, Anything };

class MemberScan {
public:
    // `text` holds one object, with only whitespace before it and, by default, after it.
    explicit MemberScan(std::string_view text, AfterObject after = AfterObject::OnlySpace);

    // The next member; nothing at the object's end, or when the text does not split as an object
    // followed by what `after` allows (then `split()` is false).
    [[nodiscard]] std::optional<MemberSlice> next();
    [[nodiscard]] bool split() const { return m_state != State::Broken; }

    // The next member's key as `next` gives it, the scan then standing at the member's value,
    // which is taken next: as a slice with `value`, or by a scan of its own over `rest` (with
    // `AfterObject::Anything`) whose `end` is then passed to `skip`. A value read that way is
    // passed over once, not first split off and then read again.
    [[nodiscard]] std::optional<std::string_view> next_key();
    [[nodiscard]] std::optional<std::string_view> value();
    [[nodiscard]] std::string_view rest() const { return m_text.substr(m_at); }
    void skip(size_t length);
    // Where the object ended, past its closing brace, once the last member was given.
    [[nodiscard]] size_t end() const { return m_at; }

private:
    enum class State { First, Value, Rest, Done, Broken };

    void skip_space();
    // The end of the string that opens at `at`, past its closing quote; npos when it has none.
    size_t string_end(size_t at) const;
    // The end of the value that starts at the current position, without reading it.
    size_t value_end() const;
    std::optional<std::string_view> broken();

    std::string_view m_text;
    size_t m_at = 0;
    State m_state = State::First;
    AfterObject m_after = AfterObject::OnlySpace;
};

// The text of a string slice such as a key: read when it holds escapes or bytes outside printable
// ASCII, otherwise taken as written. Nothing when the slice is not one valid JSON string.
[[nodiscard]] std::optional<std::string> string_text(std::string_view quoted);

}
