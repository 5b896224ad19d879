#include "doc/side_by_side.hpp"

namespace quillnest::md {

void one_after_another(std::size_t count, const std::function<void(std::size_t)>& work) {
  for (std::size_t i = 0; i < count; ++i) work(i);
}

}  // namespace quillnest::md
