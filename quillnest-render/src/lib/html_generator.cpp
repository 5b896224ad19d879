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

void ClassedHtmlGenerator::write_tokens(std::string_view line) {
  int start = 0;
  for (const Token& token : tokens_) {
    path_.assign(static_cast<std::size_t>(token.scopes->depth), {});
    for (const ScopeList* s = token.scopes; s; s = s->parent)
      path_[static_cast<std::size_t>(s->depth - 1)] = s->scope;
    std::size_t common = 0;
    while (common < open_.size() && common < path_.size() && open_[common] == path_[common])
      ++common;
    for (std::size_t i = open_.size(); i > common; --i)
      html_ += "</span>";
    open_.resize(common);
    for (std::size_t i = common; i < path_.size(); ++i) {
      open_span(path_[i]);
      open_.push_back(path_[i]);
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
