// Writing JSON text piece by piece into one string, byte for byte as write() gives the same values.
#pragma once

#include "platform/json/json.h"

#include <string>
#include <string_view>

namespace ampora::json {

// How characters above ASCII are written: as their UTF-8 bytes, or each as a \u escape (a
// surrogate pair beyond the BMP) so that the whole text is ASCII, which a browser decodes and
// parses several times faster. Either text reads back as the same value.
enum class NonAscii { AsIs, Escaped };

// A quoted string; text that is not valid UTF-8 gets replacement characters.
void append_string(std::string& out, std::string_view text, NonAscii non_ascii = NonAscii::AsIs);

// Whether the text goes between the quotes of a string as it is: nothing to escape or replace.
bool plain_string(std::string_view text);

// A whole value in compact form.
void append_value(std::string& out, const Value& value, NonAscii non_ascii = NonAscii::AsIs);

// A whole value in compact form with every object's keys in ascending byte order, without
// making a sorted copy first.
void append_sorted(std::string& out, const Value& value, NonAscii non_ascii = NonAscii::AsIs);

}
