// The perfect hash of the embedded tables: one SipHash-1-3-128 per key
// picks a displacement pair, the pair picks the slot; no slot is probed
// twice. The builder is shared by the table generator and the tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::assets {

struct Displacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

// The slot of `key` in a table of `slot_count` entries (both spans non-empty).
std::size_t perfect_hash_slot(std::uint64_t hash_key, std::span<const Displacement> displacements,
                              std::size_t slot_count, std::string_view key);

struct PerfectHashLayout {
  std::uint64_t hash_key;
  std::vector<Displacement> displacements;
  std::vector<std::size_t> slots;  // slots[i]: where keys[i] goes
};

// Chooses a hash key and displacements that give every key its own slot.
// Deterministic, so the same keys always give the same table. The keys must
// be distinct.
PerfectHashLayout build_perfect_hash(std::span<const std::string> keys);

// A constant table whose Entry has a `path` member.
template <class Entry>
struct PerfectHashTable {
  std::uint64_t hash_key;
  std::span<const Displacement> displacements;
  std::span<const Entry> entries;

  const Entry* find(std::string_view path) const {
    if (entries.empty() || displacements.empty()) return nullptr;
    const Entry& entry = entries[perfect_hash_slot(hash_key, displacements, entries.size(), path)];
    return entry.path == path ? &entry : nullptr;
  }
};

}  // namespace quillnest::assets
