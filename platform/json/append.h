// Writing JSON text piece by piece into one string, byte for byte as write() gives the same values.
#pragma once

#include "platform/json/json.h"

#include <string>
#include <string_view>

namespace ampora::json {

// A quoted string; text that is not valid UTF-8 gets replacement characters.
void append_string(std::string& out, std::string_view text);

// Whether the text goes between the quotes of a string as it is: nothing to escape or replace.
bool plain_string(std::string_view text);

// A whole value in compact form.
void append_value(std::string& out, const Value& value);

// A whole value in compact form with every object's keys in ascending byte order, without
// making a sorted copy first.
void append_sorted(std::string& out, const Value& value);

}
