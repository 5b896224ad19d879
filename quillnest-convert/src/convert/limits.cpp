#include "convert/limits.hpp"

#include <algorithm>
#include <string>

#include "convert/convert_error.hpp"

namespace quillnest::convert {

namespace {

void check(std::string_view limit, std::uint64_t used, std::uint64_t cap, std::string_view unit) {
  if (used <= cap) return;
  std::string detail = std::to_string(used);
  if (!unit.empty()) detail.append(" ").append(unit);
  detail += ", at most " + std::to_string(cap);
  throw ConvertError::resource_limit(limit, detail);
}

}  // namespace

Budget::Budget(const Limits& limits)
    : limits_(limits), deadline_(std::chrono::steady_clock::now() + limits.time_budget) {}

void Budget::check_input(std::uint64_t bytes) const { check("input size", bytes, limits_.max_input_bytes, "bytes"); }

void Budget::add_expanded(std::uint64_t bytes) {
  expanded_ += bytes;
  check("expanded size", expanded_, limits_.max_expanded_bytes, "bytes");
}

void Budget::check_expanded(std::uint64_t bytes) const {
  check("expanded size", expanded_ + bytes, limits_.max_expanded_bytes, "bytes");
}

void Budget::add_archive_entries(std::uint64_t count) {
  entries_ += count;
  check("archive entries", entries_, limits_.max_archive_entries, "");
}

void Budget::add_items(std::uint64_t count) {
  items_ += count;
  check("items", items_, limits_.max_items, "");
}

void Budget::check_depth(std::uint64_t depth) const { check("nesting depth", depth, limits_.max_depth, ""); }

void Budget::tick() {
  if (ticks_++ % 256 == 0) check_time();
}

std::chrono::milliseconds Budget::remaining() const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

bool Budget::expired() const { return std::chrono::steady_clock::now() > deadline_; }

void Budget::check_time() const {
  auto now = std::chrono::steady_clock::now();
  if (now <= deadline_) return;
  // Rounded up: a deadline passed by less than a millisecond is passed.
  auto used = std::chrono::ceil<std::chrono::milliseconds>(now - deadline_ + limits_.time_budget);
  check("time", static_cast<std::uint64_t>(used.count()), static_cast<std::uint64_t>(limits_.time_budget.count()),
        "ms");
}

}  // namespace quillnest::convert
