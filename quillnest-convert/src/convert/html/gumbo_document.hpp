// An HTML document parsed by gumbo. Every allocation of the parse is
// tracked, so the whole tree is freed in one sweep: gumbo's own teardown
// recurses once per level of nesting and would overflow the stack on a
// hostile document.
#pragma once

#include <gumbo.h>

#include <string_view>

namespace quillnest::convert {

class GumboDocument {
 public:
  // Throws ConvertError when gumbo gives no tree.
  explicit GumboDocument(std::string_view html);
  ~GumboDocument();
  GumboDocument(const GumboDocument&) = delete;
  GumboDocument& operator=(const GumboDocument&) = delete;

  const GumboNode* root() const { return output_->root; }

 private:
  struct Block;
  static void* allocate(void* self, size_t size);
  static void deallocate(void* self, void* ptr);
  void release();

  Block* blocks_ = nullptr;  // doubly linked list of live allocations
  GumboOutput* output_ = nullptr;
};

}  // namespace quillnest::convert
