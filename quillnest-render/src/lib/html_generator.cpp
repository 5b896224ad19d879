#include "html_generator.hpp"

#include "text/html_escape.hpp"

namespace quillnest::render {
namespace {

// Output written between two looks at the budget: writing a deeply nested
// line can cost more than tokenizing it.
constexpr std::size_t kBudgetCheckBytes = 4096;

}  // namespace

ClassedHtmlGenerator::ClassedHtmlGenerator(const SyntaxSet& syntaxes, const SyntaxDefinition& syntax,
                                           std::string_view class_prefix, std::string& html,
                                           const SearchLimits& limits)
    : tokenizer_(syntaxes.grammar(syntax), limits),
      prefix_(class_prefix),
      html_(html),
      next_budget_check_(html.size() + kBudgetCheckBytes) {}

void ClassedHtmlGenerator::feed_line(std::string_view line) {
  if (out_of_time_ || line.size() > kMaxHighlightedLineBytes)
    return write_plain(line);
  try {
    tokenizer_.tokenize_line(line, tokens_);
  } catch (const SearchBoundHit& hit) {
    out_of_time_ = hit.budget_spent;
    return write_plain(line);
  }
  write_tokens(line);
}

void ClassedHtmlGenerator::feed_lines(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && !out_of_time_) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    feed_line(text.substr(start, end - start));
    start = end;
  }
  if (start < text.size())
    write_plain(text.substr(start));
}

void ClassedHtmlGenerator::write_plain(std::string_view text) {
  tokenizer_.reset();
  write_token(tokenizer_.root_scopes(), text);
}

void append_span_open(std::string& html, std::string_view class_prefix, std::string_view scope) {
  html += "<span class=\"";
  bool first = true;
  std::size_t start = 0;
  while (start <= scope.size()) {
    std::size_t dot = scope.find('.', start);
    if (dot == std::string_view::npos)
      dot = scope.size();
    if (dot > start) {
      if (!first)
        html += ' ';
      html += class_prefix;
      text::append_html_escaped(html, scope.substr(start, dot - start));
      first = false;
    }
    start = dot + 1;
  }
  html += "\">";
}

void ClassedHtmlGenerator::open_span(std::string_view scope) { append_span_open(html_, prefix_, scope); }

void ClassedHtmlGenerator::write_tokens(std::string_view line) {
  std::size_t start = 0;
  for (const Token& token : tokens_) {
    if (html_.size() >= next_budget_check_ && writing_spent_the_budget())
      return write_plain(line.substr(start));
    const std::size_t end = static_cast<std::size_t>(token.end);
    write_token(token.scopes, line.substr(start, end - start));
    start = end;
  }
}

// Once spent, the rest of the line is plain, and so is the rest of the block.
bool ClassedHtmlGenerator::writing_spent_the_budget() {
  next_budget_check_ = html_.size() + kBudgetCheckBytes;
  if (out_of_time_ || !tokenizer_.budget_spent())
    return false;
  out_of_time_ = true;
  return true;
}

// A span stays open while the next token's scope at its depth has the same
// name. Scopes are compared from the token's innermost outwards and only
// until its chain meets the open one, so deep nesting costs no more per
// token than the spans that change.
void ClassedHtmlGenerator::write_token(const ScopeList* scopes, std::string_view text) {
  const ScopeList* s = scopes;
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
  text::append_html_escaped(html_, text);
}

void ClassedHtmlGenerator::finish() {
  for (std::size_t i = 0; i < open_.size(); ++i)
    html_ += "</span>";
  open_.clear();
}

}  // namespace quillnest::render
