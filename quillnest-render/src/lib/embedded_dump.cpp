// The syntax dump is assembled straight into read-only data; no copy of it
// exists at run time besides the mapped image.
#include <cstdint>

#include "syntax_set.hpp"

#ifndef QUILLNEST_SYNTAX_DUMP_PATH
#error "QUILLNEST_SYNTAX_DUMP_PATH must name the generated dump"
#endif

asm(".section .rodata\n"
    ".balign 16\n"
    ".hidden quillnest_syntax_dump_begin\n"
    ".hidden quillnest_syntax_dump_end\n"
    "quillnest_syntax_dump_begin:\n"
    ".incbin \"" QUILLNEST_SYNTAX_DUMP_PATH "\"\n"
    "quillnest_syntax_dump_end:\n"
    ".previous\n");

extern "C" const std::uint8_t quillnest_syntax_dump_begin[];
extern "C" const std::uint8_t quillnest_syntax_dump_end[];

namespace quillnest::render {

std::span<const std::uint8_t> embedded_syntax_dump() {
  return {quillnest_syntax_dump_begin, quillnest_syntax_dump_end};
}

}  // namespace quillnest::render
