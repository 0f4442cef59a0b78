// Files built into the program byte for byte: the assembler places them, so the compiler never parses
// megabytes of literals and what the program reads is exactly what is stored in the tree.
#pragma once

#include <string_view>

// Defines the read-only symbols `name` and `name_end` around the bytes of the file at `path` (a string
// literal known when the unit compiles, usually a definition the build passes), with one zero byte after
// the end so a reader that wants a terminated string has one. Use at file scope, once per file and name.
#define AMPORA_EMBED_FILE(name, path)                                                                       \
    asm(".section .rodata\n.balign 16\n.global " #name "\n" #name ":\n.incbin \"" path "\"\n.global " #name \
        "_end\n" #name "_end:\n.byte 0\n.previous\n");                                                      \
    extern "C" const char name[], name##_end[]

// The bytes of a file embedded under `name` by AMPORA_EMBED_FILE, without the zero byte after them.
#define AMPORA_EMBEDDED_BYTES(name) (std::string_view(name, static_cast<size_t>(name##_end - name)))
