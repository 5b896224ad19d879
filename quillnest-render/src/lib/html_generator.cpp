#include "html_generator.hpp"

namespace quillnest::render {

void append_escaped(std::string& out, std::string_view text) {
  std::size_t start = 0;
  while (true) {
    const std::size_t special = text.find_first_of("&<>\"", start);
    out.append(text.substr(start, special - start));
    if (special == std::string_view::npos)
      return;
    switch (text[special]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += "&quot;"; break;
    }
    start = special + 1;
  }
}

ClassedHtmlGenerator::ClassedHtmlGenerator(const SyntaxSet& syntaxes, const SyntaxDefinition& syntax,
                                           std::string_view class_prefix, std::string& html,
                                           const SearchLimits& limits)
    : tokenizer_(syntaxes.grammar(syntax), limits), prefix_(class_prefix), html_(html) {}

void ClassedHtmlGenerator::feed_line(std::string_view line) {
  bool plain = out_of_time_ || line.size() > kMaxHighlightedLineBytes;
  if (!plain) {
    try {
      tokenizer_.tokenize_line(line, tokens_);
    } catch (const SearchBoundHit& hit) {
      plain = true;
      out_of_time_ = hit.budget_spent;
    }
  }
  if (plain) {
    tokenizer_.reset();
    tokens_.assign(1, Token{static_cast<int>(line.size()), tokenizer_.root_scopes()});
  }
  write_tokens(line);
}

void ClassedHtmlGenerator::open_span(std::string_view scope) {
  html_ += "<span class=\"";
  bool first = true;
  std::size_t start = 0;
  while (start <= scope.size()) {
    std::size_t dot = scope.find('.', start);
    if (dot == std::string_view::npos)
      dot = scope.size();
    if (dot > start) {
      if (!first)
        html_ += ' ';
      html_ += prefix_;
      append_escaped(html_, scope.substr(start, dot - start));
      first = false;
    }
    start = dot + 1;
  }
  html_ += "\">";
}

// A span stays open while the next token's scope at its depth has the same
// name. Scopes are compared from the token's innermost outwards and only
// until its chain meets the open one, so deep nesting costs no more per
// token than the spans that change.
void ClassedHtmlGenerator::write_tokens(std::string_view line) {
  int start = 0;
  for (const Token& token : tokens_) {
    const ScopeList* s = token.scopes;
    deeper_.clear();
    for (; s && static_cast<std::size_t>(s->depth) > open_.size(); s = s->parent)
      deeper_.push_back(s);
    const std::size_t shared_depth = s ? static_cast<std::size_t>(s->depth) : 0;
    std::size_t common = shared_depth;
    for (; s && open_[static_cast<std::size_t>(s->depth - 1)] != s; s = s->parent) {
      const ScopeList*& open = open_[static_cast<std::size_t>(s->depth - 1)];
      if (open->scope != s->scope)
        common = static_cast<std::size_t>(s->depth - 1);
      open = s;
    }
    for (std::size_t i = open_.size(); i > common; --i)
      html_ += "</span>";
    for (std::size_t i = common; i < shared_depth; ++i)
      open_span(open_[i]->scope);
    open_.resize(shared_depth);
    for (auto it = deeper_.rbegin(); it != deeper_.rend(); ++it) {
      open_span((*it)->scope);
      open_.push_back(*it);
    }
    append_escaped(html_, line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(token.end - start)));
    start = token.end;
  }
}

void ClassedHtmlGenerator::finish() {
  for (std::size_t i = 0; i < open_.size(); ++i)
    html_ += "</span>";
  open_.clear();
}

}  // namespace quillnest::render
