#pragma once

#include <cstdint>
#include <string>

namespace quillnest::assets {

// A number from the kernel's CSPRNG; throws std::system_error when the
// kernel cannot provide one.
std::uint64_t secure_random_u64();
// 128 bits of it as 32 lower-case hex digits, for secrets such as tokens.
std::string secure_random_hex128();

}  // namespace quillnest::assets
