// SipHash with 128-bit output and the round counts as parameters; the asset
// table hashes its paths with SipHash-1-3.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillnest::assets {

struct Hash128 {
  std::uint64_t low;   // the first eight output bytes, little-endian
  std::uint64_t high;  // the last eight
};

Hash128 siphash_128(std::uint64_t k0, std::uint64_t k1, std::string_view data, int c_rounds, int d_rounds);

inline Hash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  return siphash_128(k0, k1, data, 1, 3);
}

}  // namespace quillnest::assets
