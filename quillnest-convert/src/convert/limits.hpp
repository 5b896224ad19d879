// Resource caps every reader works under, so that a hostile or broken
// document fails with "resource limit exceeded" instead of exhausting the
// machine. A Budget carries the caps of one conversion and what it has
// used of them; readers charge it as they go.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace quillnest::convert {

struct Limits {
  std::uint64_t max_input_bytes = 64ull << 20;      // the document's own bytes
  std::uint64_t max_expanded_bytes = 512ull << 20;  // what a reader unpacks or writes
  std::uint64_t max_archive_entries = 10'000;       // entries of a container file
  std::uint64_t max_items = 4'000'000;              // pages, table cells, elements
  std::uint32_t max_depth = 256;                    // nesting of elements, lists, quotes
  std::chrono::milliseconds time_budget{60'000};    // wall time of one document
};

class Budget {
 public:
  explicit Budget(const Limits& limits = Limits{});

  const Limits& limits() const { return limits_; }

  // Each throws ConvertError::resource_limit when its cap is passed.
  void check_input(std::uint64_t bytes) const;
  void add_expanded(std::uint64_t bytes);
  // Whether `bytes` more would still fit, without counting them.
  void check_expanded(std::uint64_t bytes) const;
  void add_archive_entries(std::uint64_t count);
  void add_items(std::uint64_t count);
  void check_depth(std::uint64_t depth) const;
  // The deadline of the conversion, for every reader's loops: check_time()
  // reads the clock, for steps that take a while each, such as a page;
  // tick() is cheap enough for every element, row or control word (it
  // reads the clock every 256th call); expired() answers without throwing,
  // for code that has to unwind first (a C library's callback).
  void check_time() const;
  void tick();
  bool expired() const;
  // Time left before the deadline; zero once it has passed.
  std::chrono::milliseconds remaining() const;

 private:
  Limits limits_;
  std::chrono::steady_clock::time_point deadline_;
  std::uint64_t expanded_ = 0;
  std::uint64_t entries_ = 0;
  std::uint64_t items_ = 0;
  std::uint32_t ticks_ = 0;
};

}  // namespace quillnest::convert
