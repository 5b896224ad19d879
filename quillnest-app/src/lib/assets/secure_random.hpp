#pragma once

#include <cstdint>

namespace quillnest::assets {

// A number from the kernel's CSPRNG; throws std::system_error when the
// kernel cannot provide one.
std::uint64_t secure_random_u64();

}  // namespace quillnest::assets
