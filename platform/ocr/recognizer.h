// The native page recognizer: one PNG page picture in, its text lines as JSON out, behind a
// flat C boundary so the recognition engine stays out of every other header.
#pragma once

#include <cstddef>

extern "C" {

// Recognises the text lines of one PNG picture with the languages given as Tesseract names
// joined by "+" ("eng", "eng+deu"). Answers a newly allocated, NUL-terminated UTF-8 JSON text that
// the caller releases with free(): either an array of {"text", "box": [left, top, width, height]}
// with boxes relative to the page (origin top-left, every edge within 0..1), or {"error": text}.
// Answers NULL when no JSON text could be made. Reads the bytes in place and keeps nothing.
char* quillon_recognize_pdf_page(const unsigned char* bytes, size_t length, const char* languages);
}
