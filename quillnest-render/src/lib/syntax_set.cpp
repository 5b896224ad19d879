/*
 * Indexes the grammars of a dump by scope name and lowercased token, and builds each rule graph
 * when it is first asked for. Hidden grammars get no tokens but stay listed and reachable by scope
 * name.
 */
#include "syntax_set.hpp"

namespace quillnest::render {
namespace {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  return out;
}

}  // namespace

SyntaxSet::SyntaxSet(std::span<const std::uint8_t> dump) : dump_(dump) {
  compiled_.resize(dump_.grammar_count());
  for (std::uint32_t i = 0; i < dump_.grammar_count(); ++i) {
    const RawGrammar g = dump_.grammar(i);
    by_scope_.emplace(g.scope_name, i);
    syntaxes_.push_back({i, g.name, g.display_name, g.scope_name});
    if (g.hidden)
      continue;
    // The first definition to claim a token keeps it.
    by_token_.emplace(lower_ascii(g.name), i);
    // Since emplace never replaces an entry, an extension of an earlier grammar beats even the
    // name of a later one.
    for (std::uint32_t alias : dump_.list(g.aliases))
      by_token_.emplace(lower_ascii(dump_.string(alias)), i);
    for (std::uint32_t extension : dump_.list(g.extensions))
      by_token_.emplace(lower_ascii(dump_.string(extension)), i);
  }
}

SyntaxSet::~SyntaxSet() = default;

const SyntaxDefinition* SyntaxSet::find_by_token(std::string_view token) const {
  const auto it = by_token_.find(lower_ascii(token));
  return it == by_token_.end() ? nullptr : &syntaxes_[it->second];
}

const CompiledGrammar& SyntaxSet::grammar(const SyntaxDefinition& syntax) const {
  std::lock_guard lock(compile_mutex_);
  // If construction throws, the slot stays empty and the next call tries again.
  auto& slot = compiled_.at(syntax.index);
  if (!slot)
    slot = std::make_unique<const CompiledGrammar>(dump_, by_scope_, syntax.index, regexes_);
  return *slot;
}

}  // namespace quillnest::render
