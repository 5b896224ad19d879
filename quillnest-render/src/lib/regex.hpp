#pragma once
// Oniguruma behind a small interface: a compiled pattern that many threads
// share, sets of patterns searched in one pass, and the per-thread search
// context that carries the retry bounds.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct re_pattern_buffer;
struct OnigMatchParamStruct;
struct OnigRegSetStruct;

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

  re_pattern_buffer* raw() const { return regex_; }

 private:
  re_pattern_buffer* regex_ = nullptr;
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


 private:
  friend class RegexSet;
  OnigMatchParamStruct* param_ = nullptr;
};

// Several patterns searched in one pass: the match that starts first wins,
// the earlier pattern on a tie. The patterns stay owned by their cache; a set
// serves one thread.
class RegexSet {
 public:
  explicit RegexSet(const std::vector<const Regex*>& regexes);
  ~RegexSet();
  RegexSet(const RegexSet&) = delete;
  RegexSet& operator=(const RegexSet&) = delete;

  // The index of the winning pattern, or -1. Throws SearchBoundHit.
  int search(SearchContext& context, std::string_view text, int from, MatchGroups& out);

 private:
  OnigRegSetStruct* set_ = nullptr;
  std::vector<OnigMatchParamStruct*> params_;
};

}  // namespace quillnest::render
