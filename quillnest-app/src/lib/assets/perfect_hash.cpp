#include "assets/perfect_hash.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "assets/siphash.hpp"

namespace quillnest::assets {

namespace {

// The three numbers a key contributes: its bucket and two slot factors.
struct KeyHash {
  std::uint32_t g, f1, f2;
};

KeyHash hash_of(std::uint64_t hash_key, std::string_view key) {
  Hash128 h = siphash13_128(0, hash_key, key);
  return {static_cast<std::uint32_t>(h.low >> 32), static_cast<std::uint32_t>(h.low),
          static_cast<std::uint32_t>(h.high)};
}

std::size_t slot_of(const KeyHash& h, Displacement d, std::size_t slot_count) {
  std::uint32_t mixed = d.d2 + h.f1 * d.d1 + h.f2;  // wraps modulo 2^32
  return mixed % slot_count;
}

// About five keys a bucket keeps the search for displacements short.
constexpr std::size_t kKeysPerBucket = 5;

std::optional<PerfectHashLayout> try_layout(std::uint64_t hash_key, std::span<const std::string> keys) {
  const std::size_t n = keys.size();
  const std::size_t bucket_count = std::max<std::size_t>(1, (n + kKeysPerBucket - 1) / kKeysPerBucket);
  std::vector<KeyHash> hashes;
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) {
    hashes.push_back(hash_of(hash_key, keys[i]));
    buckets[hashes.back().g % bucket_count].push_back(i);
  }
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  PerfectHashLayout layout{hash_key, std::vector<Displacement>(bucket_count, {0, 0}), std::vector<std::size_t>(n)};
  std::vector<bool> taken(n, false);
  for (std::size_t b : order) {
    bool placed = buckets[b].empty();
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        std::vector<std::size_t> chosen;
        for (std::size_t key : buckets[b]) {
          std::size_t slot = slot_of(hashes[key], {d1, d2}, n);
          if (taken[slot] || std::find(chosen.begin(), chosen.end(), slot) != chosen.end()) break;
          chosen.push_back(slot);
        }
        if (chosen.size() != buckets[b].size()) continue;
        for (std::size_t k = 0; k < chosen.size(); ++k) {
          taken[chosen[k]] = true;
          layout.slots[buckets[b][k]] = chosen[k];
        }
        layout.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  return layout;
}

}  // namespace

std::size_t perfect_hash_slot(std::uint64_t hash_key, std::span<const Displacement> displacements,
                              std::size_t slot_count, std::string_view key) {
  KeyHash h = hash_of(hash_key, key);
  return slot_of(h, displacements[h.g % displacements.size()], slot_count);
}

PerfectHashLayout build_perfect_hash(std::span<const std::string> keys) {
  // Any fixed sequence of keys works; a bucket that cannot be placed moves
  // on to the next key.
  constexpr std::uint64_t kFirstKey = 0x5111'1ee5'7ab1'e000ULL;
  for (std::uint64_t attempt = 0; attempt < 10'000; ++attempt) {
    if (auto layout = try_layout(kFirstKey + attempt, keys)) return *std::move(layout);
  }
  throw std::runtime_error("no perfect hash found for the asset paths (duplicate paths?)");
}

}  // namespace quillnest::assets
