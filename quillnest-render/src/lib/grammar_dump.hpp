#pragma once
// Read-only view of the embedded syntax dump written by tools/make-dump.mjs.
// Nothing is copied: rules and strings are decoded from the bytes on demand.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillnest::render {

inline constexpr std::uint32_t kNoIndex = 0xffffffffu;

struct ListRef {
  std::uint32_t offset = 0;
  std::uint32_t count = 0;
};

// One rule as the grammar author wrote it; absent fields are empty optionals.
struct RawRule {
  std::optional<std::string_view> name;
  std::optional<std::string_view> content_name;
  std::optional<std::string_view> match;
  std::optional<std::string_view> begin;
  std::optional<std::string_view> end;
  std::optional<std::string_view> while_;
  std::optional<std::string_view> include;
  bool apply_end_pattern_last = false;
  bool has_patterns = false;  // the key was there, even with an empty list
  ListRef patterns;
  ListRef captures;
  ListRef begin_captures;
  ListRef end_captures;
  ListRef while_captures;
  ListRef repository;  // pairs (name string, rule)
};

struct RawGrammar {
  std::string_view scope_name;
  std::string_view name;
  std::string_view display_name;
  ListRef aliases;
  ListRef extensions;
  std::uint32_t self_rule = kNoIndex;
  ListRef repository;
  ListRef injections;  // pairs (selector string, rule)
  bool hidden = false;
  // Linked together with a grammar that includes it, in that grammar's
  // order, rather than when a tokenizer first reaches it: the order its
  // rules are reached in decides what some of its includes resolve to.
  bool linked_with_includer = false;
};

class GrammarDump {
 public:
  // Throws std::runtime_error when the bytes are not a dump of this version.
  explicit GrammarDump(std::span<const std::uint8_t> bytes);

  std::size_t grammar_count() const { return grammar_count_; }
  RawGrammar grammar(std::size_t index) const;
  RawRule rule(std::uint32_t index) const;
  std::string_view string(std::uint32_t id) const;
  std::span<const std::uint32_t> list(ListRef ref) const;
  // Entry `index` of a list of (name, rule) pairs.
  std::string_view pair_name(ListRef pairs, std::uint32_t index) const;
  std::uint32_t pair_rule(ListRef pairs, std::uint32_t index) const;
  std::optional<std::uint32_t> find_in_repository(ListRef repository, std::string_view name) const;

 private:
  std::span<const std::uint32_t> section(int index, std::size_t words_per_entry) const;

  std::span<const std::uint8_t> bytes_;
  std::span<const std::uint32_t> string_table_;
  std::string_view string_bytes_;
  std::span<const std::uint32_t> rule_offsets_;
  std::span<const std::uint32_t> rule_words_;
  std::span<const std::uint32_t> lists_;
  std::span<const std::uint32_t> grammars_;
  std::size_t grammar_count_ = 0;
};

}  // namespace quillnest::render
