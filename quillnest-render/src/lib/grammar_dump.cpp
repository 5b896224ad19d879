#include "grammar_dump.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace quillnest::render {
namespace {

static_assert(std::endian::native == std::endian::little, "the dump is little-endian");

constexpr std::uint32_t kMagic = 0x44534e51;  // "QNSD"
constexpr std::uint32_t kVersion = 2;
constexpr int kSections = 5;
constexpr std::size_t kHeaderWords = 2 + 2 * kSections;
constexpr std::size_t kGrammarWords = 14;

enum Section { kStringTable, kStringBytes, kRules, kLists, kGrammars };

// Bit order of a rule record's field mask, as make-dump.mjs writes it.
enum RuleField {
  kName, kContentName, kMatch, kBegin, kEnd, kWhile, kInclude, kFlags,
  kPatterns, kCaptures, kBeginCaptures, kEndCaptures, kWhileCaptures, kRepository,
  kFieldCount
};

[[noreturn]] void malformed() { throw std::runtime_error("the embedded syntax dump is unreadable"); }

}  // namespace

GrammarDump::GrammarDump(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
  if (bytes.size() < kHeaderWords * 4 || reinterpret_cast<std::uintptr_t>(bytes.data()) % 4 != 0)
    malformed();
  const auto* header = reinterpret_cast<const std::uint32_t*>(bytes.data());
  if (header[0] != kMagic || header[1] != kVersion)
    malformed();
  string_table_ = section(kStringTable, 2);
  const std::uint32_t string_bytes_offset = header[2 + 2 * kStringBytes];
  const std::uint32_t string_bytes_size = header[3 + 2 * kStringBytes];
  if (string_bytes_offset > bytes.size() || string_bytes_size > bytes.size() - string_bytes_offset)
    malformed();
  string_bytes_ = {reinterpret_cast<const char*>(bytes.data()) + string_bytes_offset, string_bytes_size};
  for (std::size_t i = 0; i < string_table_.size(); i += 2)
    if (string_table_[i] > string_bytes_size || string_table_[i + 1] > string_bytes_size - string_table_[i])
      malformed();
  const std::uint32_t rule_count = header[3 + 2 * kRules];
  const std::uint32_t rules_offset = header[2 + 2 * kRules];
  const std::uint32_t lists_offset = header[2 + 2 * kLists];
  if (rules_offset > lists_offset || lists_offset > bytes.size() || (lists_offset - rules_offset) / 4 < rule_count)
    malformed();
  const auto* rule_base = reinterpret_cast<const std::uint32_t*>(bytes.data() + rules_offset);
  const std::size_t rule_total = (lists_offset - rules_offset) / 4;
  rule_offsets_ = {rule_base, rule_count};
  rule_words_ = {rule_base + rule_count, rule_total - rule_count};
  lists_ = section(kLists, 1);
  grammars_ = section(kGrammars, kGrammarWords);
  grammar_count_ = grammars_.size() / kGrammarWords;
  if (grammar_count_ == 0)
    malformed();
}

std::span<const std::uint32_t> GrammarDump::section(int index, std::size_t words_per_entry) const {
  const auto* header = reinterpret_cast<const std::uint32_t*>(bytes_.data());
  const std::size_t offset = header[2 + 2 * index];
  const std::size_t count = header[3 + 2 * index];
  if (offset % 4 != 0 || offset > bytes_.size() || count * words_per_entry > (bytes_.size() - offset) / 4)
    malformed();
  return {reinterpret_cast<const std::uint32_t*>(bytes_.data() + offset), count * words_per_entry};
}

std::string_view GrammarDump::string(std::uint32_t id) const {
  if (std::size_t{id} * 2 + 1 >= string_table_.size())
    malformed();
  return string_bytes_.substr(string_table_[2 * id], string_table_[2 * id + 1]);
}

std::span<const std::uint32_t> GrammarDump::list(ListRef ref) const {
  if (ref.offset > lists_.size() || ref.count > lists_.size() - ref.offset)
    malformed();
  return lists_.subspan(ref.offset, ref.count);
}

std::string_view GrammarDump::pair_name(ListRef pairs, std::uint32_t index) const {
  return string(list({pairs.offset, pairs.count * 2})[2 * index]);
}

std::uint32_t GrammarDump::pair_rule(ListRef pairs, std::uint32_t index) const {
  return list({pairs.offset, pairs.count * 2})[2 * index + 1];
}

std::optional<std::uint32_t> GrammarDump::find_in_repository(ListRef repository, std::string_view name) const {
  std::uint32_t low = 0;
  std::uint32_t high = repository.count;
  while (low < high) {
    const std::uint32_t mid = low + (high - low) / 2;
    const std::string_view key = pair_name(repository, mid);
    if (key == name)
      return pair_rule(repository, mid);
    if (key < name)
      low = mid + 1;
    else
      high = mid;
  }
  return std::nullopt;
}

RawRule GrammarDump::rule(std::uint32_t index) const {
  if (index >= rule_offsets_.size() || rule_offsets_[index] >= rule_words_.size())
    malformed();
  const std::span<const std::uint32_t> words = rule_words_.subspan(rule_offsets_[index]);
  const std::uint32_t mask = words[0];
  std::size_t at = 1;
  auto next = [&] {
    if (at >= words.size())
      malformed();
    return words[at++];
  };
  auto text = [&](int field) -> std::optional<std::string_view> {
    if (!(mask & (1u << field)))
      return std::nullopt;
    return string(next());
  };
  auto list_field = [&](int field) {
    ListRef ref;
    if (mask & (1u << field)) {
      ref.offset = next();
      ref.count = next();
    }
    return ref;
  };
  RawRule rule;
  rule.name = text(kName);
  rule.content_name = text(kContentName);
  rule.match = text(kMatch);
  rule.begin = text(kBegin);
  rule.end = text(kEnd);
  rule.while_ = text(kWhile);
  rule.include = text(kInclude);
  const std::uint32_t flags = (mask & (1u << kFlags)) ? next() : 0;
  rule.apply_end_pattern_last = flags & 1;
  rule.has_patterns = flags & 2;
  rule.patterns = list_field(kPatterns);
  rule.captures = list_field(kCaptures);
  rule.begin_captures = list_field(kBeginCaptures);
  rule.end_captures = list_field(kEndCaptures);
  rule.while_captures = list_field(kWhileCaptures);
  rule.repository = list_field(kRepository);
  if (mask >> kFieldCount)
    malformed();
  return rule;
}

RawGrammar GrammarDump::grammar(std::size_t index) const {
  if (index >= grammar_count_)
    malformed();
  const std::uint32_t* g = grammars_.data() + index * kGrammarWords;
  RawGrammar out;
  out.scope_name = string(g[0]);
  out.name = string(g[1]);
  out.display_name = string(g[2]);
  out.aliases = {g[3], g[4]};
  out.extensions = {g[5], g[6]};
  out.self_rule = g[7];
  out.repository = {g[8], g[9]};
  out.injections = {g[10], g[11]};
  out.hidden = g[12] != 0;
  out.linked_with_includer = g[13] != 0;
  return out;
}

}  // namespace quillnest::render
