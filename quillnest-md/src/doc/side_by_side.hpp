#pragma once

#include <cstddef>
#include <functional>

namespace quillnest::md {

// Runs work(0) … work(count - 1), each exactly once, possibly on several
// threads at a time, and returns when every call has returned; the first
// exception a call throws is thrown on. The engine hands the blocks of a
// whole render to one; the caller decides which threads do the work.
using SideBySide = std::function<void(std::size_t count, const std::function<void(std::size_t)>& work)>;

// The calls in order on the calling thread.
void one_after_another(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace quillnest::md
