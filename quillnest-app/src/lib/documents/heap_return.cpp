#include "documents/heap_return.hpp"

#include <malloc.h>

namespace quillnest::documents {

void return_freed_heap() { malloc_trim(0); }

}  // namespace quillnest::documents
