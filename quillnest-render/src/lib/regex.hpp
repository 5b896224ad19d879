#pragma once
// Oniguruma behind a small interface: a compiled pattern that many threads
// search at once, and a per-thread search context that carries the bounds.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct re_pattern_buffer;
struct OnigMatchParamStruct;
struct re_registers;

namespace quillnest::render {

// A search ran past its retry budget; the caller drops the line's highlighting.
struct SearchBoundHit {};

struct SearchLimits {
  unsigned long retry_limit_in_match = 100'000;
  unsigned long retry_limit_in_search = 400'000;
};

class Regex {
 public:
  // Throws std::runtime_error with Oniguruma's message when the pattern is invalid.
  explicit Regex(std::string_view pattern);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // A \G anchor makes the result depend on where the search starts.
  bool anchored_at_search_start() const { return uses_g_; }
  re_pattern_buffer* raw() const { return regex_; }

 private:
  re_pattern_buffer* regex_ = nullptr;
  bool uses_g_ = false;
};

// One match: byte offsets of every group, -1 for a group that did not take part.
struct MatchGroups {
  std::vector<int> starts;
  std::vector<int> ends;
  int start(std::size_t group) const { return starts[group]; }
  int end(std::size_t group) const { return ends[group]; }
  std::size_t size() const { return starts.size(); }
};

class SearchContext {
 public:
  explicit SearchContext(SearchLimits limits);
  ~SearchContext();
  SearchContext(const SearchContext&) = delete;
  SearchContext& operator=(const SearchContext&) = delete;

  // Finds the leftmost match at or after `from`; false when there is none.
  // Throws SearchBoundHit when a retry limit is reached.
  bool search(const Regex& regex, std::string_view text, int from, MatchGroups& out);

 private:
  OnigMatchParamStruct* param_ = nullptr;
  re_registers* region_ = nullptr;
};

}  // namespace quillnest::render
