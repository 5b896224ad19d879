#include "convert/html/gumbo_document.hpp"

#include "convert/convert_error.hpp"

namespace quillnest::convert {

// How often the parse reads the clock, in allocations: gumbo allocates for
// every token and node, so a stalled parse still passes here often.
constexpr std::uint32_t kClockEvery = 1024;

// gumbo never checks for a failed allocation, and no exception may cross
// its C frames: a parse past a limit leaves through the jump taken in the
// constructor. The frames it skips are gumbo's own and allocate()'s, which
// hold nothing to destroy; every block gumbo had is freed by release().
void GumboDocument::stop(Stop why) {
  stopped_ = why;
  std::longjmp(escape_, 1);
}

void* GumboDocument::allocate(void* self, size_t size) {
  auto* doc = static_cast<GumboDocument*>(self);
  if (doc->arena_.live_bytes() + size > doc->budget_.limits().max_expanded_bytes) {
    doc->held_ = doc->arena_.live_bytes() + size;
    doc->stop(Stop::Size);
  }
  if (++doc->allocations_ % kClockEvery == 0 && doc->budget_.expired()) doc->stop(Stop::Time);
  void* block = doc->arena_.allocate(size);
  if (!block) doc->stop(Stop::Memory);
  return block;
}

void GumboDocument::deallocate(void* self, void* ptr) { static_cast<GumboDocument*>(self)->arena_.deallocate(ptr); }

GumboDocument::GumboDocument(std::string_view html, Budget& budget) : budget_(budget) {
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &GumboDocument::allocate;
  options.deallocator = &GumboDocument::deallocate;
  options.userdata = this;
  options.max_errors = 0;  // the errors are never read
  if (setjmp(escape_) == 0) output_ = gumbo_parse_with_options(&options, html.data(), html.size());
  if (stopped_ != Stop::None) {
    release();
    switch (stopped_) {
      case Stop::Time: budget_.check_time(); break;
      case Stop::Size: budget_.check_expanded(held_); break;
      default: break;
    }
    throw ConvertError::resource_limit("memory", "out of memory");
  }
  if (!output_ || !output_->root) {
    release();
    throw ConvertError::malformed("the HTML parser gave no document");
  }
}

GumboDocument::~GumboDocument() { release(); }

void GumboDocument::release() {
  arena_.release();
  output_ = nullptr;
}

}  // namespace quillnest::convert
