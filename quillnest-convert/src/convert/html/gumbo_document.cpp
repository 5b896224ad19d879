#include "convert/html/gumbo_document.hpp"

#include <cstddef>
#include <cstdlib>

#include "convert/convert_error.hpp"

namespace quillnest::convert {

struct alignas(std::max_align_t) GumboDocument::Block {
  Block* prev;
  Block* next;
};

void* GumboDocument::allocate(void* self, size_t size) {
  auto* doc = static_cast<GumboDocument*>(self);
  auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
  // gumbo never checks for a failed allocation, and no exception may cross
  // its C frames: running out here cannot be recovered from.
  if (!block) std::abort();
  block->prev = nullptr;
  block->next = doc->blocks_;
  if (doc->blocks_) doc->blocks_->prev = block;
  doc->blocks_ = block;
  return block + 1;
}

void GumboDocument::deallocate(void* self, void* ptr) {
  if (!ptr) return;
  auto* doc = static_cast<GumboDocument*>(self);
  Block* block = static_cast<Block*>(ptr) - 1;
  if (block->prev) block->prev->next = block->next;
  else doc->blocks_ = block->next;
  if (block->next) block->next->prev = block->prev;
  std::free(block);
}

GumboDocument::GumboDocument(std::string_view html) {
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &GumboDocument::allocate;
  options.deallocator = &GumboDocument::deallocate;
  options.userdata = this;
  options.max_errors = 0;  // the errors are never read
  output_ = gumbo_parse_with_options(&options, html.data(), html.size());
  if (!output_ || !output_->root) {
    release();
    throw ConvertError::malformed("the HTML parser gave no document");
  }
}

GumboDocument::~GumboDocument() { release(); }

void GumboDocument::release() {
  while (blocks_) {
    Block* next = blocks_->next;
    std::free(blocks_);
    blocks_ = next;
  }
  output_ = nullptr;
}

}  // namespace quillnest::convert
