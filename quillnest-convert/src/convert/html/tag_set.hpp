// A set of the HTML parser's tags, asked about once per tag of a page:
// one bit test instead of comparing the name with each member's.
#pragma once

#include <gumbo.h>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace quillnest::convert {

class TagSet {
 public:
  constexpr TagSet(std::initializer_list<GumboTag> tags) {
    for (GumboTag tag : tags) bits_[tag / 64] |= std::uint64_t{1} << (tag % 64);
  }
  constexpr TagSet(std::initializer_list<TagSet> sets) {
    for (const TagSet& set : sets)
      for (size_t i = 0; i < bits_.size(); ++i) bits_[i] |= set.bits_[i];
  }
  // GUMBO_TAG_LAST, no tag, is in no set.
  constexpr bool has(GumboTag tag) const { return (bits_[tag / 64] >> (tag % 64)) & 1; }

 private:
  std::array<std::uint64_t, GUMBO_TAG_LAST / 64 + 1> bits_{};
};

}  // namespace quillnest::convert
