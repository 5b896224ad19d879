// An HTML document parsed by gumbo. Every allocation of the parse comes
// from an arena, so the whole tree is freed in one sweep: gumbo's own
// teardown recurses once per level of nesting and would overflow the stack
// on a hostile document.
#pragma once

#include <gumbo.h>

#include <csetjmp>
#include <cstdint>
#include <string_view>

#include "convert/html/parse_arena.hpp"
#include "convert/limits.hpp"

namespace quillnest::convert {

class GumboDocument {
 public:
  // Throws ConvertError when gumbo gives no tree, and a resource limit of
  // `budget` (time, expanded size, memory) as soon as the parse passes it:
  // the parse itself is cut short, whatever shape of page drives it.
  GumboDocument(std::string_view html, Budget& budget);
  ~GumboDocument();
  GumboDocument(const GumboDocument&) = delete;
  GumboDocument& operator=(const GumboDocument&) = delete;

  const GumboNode* root() const { return output_->root; }

 private:
  enum class Stop { None, Time, Size, Memory };
  static void* allocate(void* self, size_t size);
  static void deallocate(void* self, void* ptr);
  [[noreturn]] void stop(Stop why);
  void release();

  Budget& budget_;
  ParseArena arena_;
  std::uint64_t held_ = 0;  // what the parse held with the allocation past the size limit
  std::uint32_t allocations_ = 0;
  Stop stopped_ = Stop::None;
  std::jmp_buf escape_;
  GumboOutput* output_ = nullptr;
};

}  // namespace quillnest::convert
