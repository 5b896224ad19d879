// Gives the heap that a closed document freed back to the system.
#pragma once

namespace quillnest::documents {

// The pages of a document's text, blocks and HTML are freed in the middle of
// the heaps of the threads that built them, where the allocator keeps them
// for good: handed back at once, the program's memory falls back when tabs
// close. Takes a few milliseconds; call it off the store's lock.
void return_freed_heap();

}  // namespace quillnest::documents
