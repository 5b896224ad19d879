/*
 * Parses selector text into a tree of Node objects and tests that tree against a stack of scopes.
 * Tokens cuts the text into views, and Parser descends through them: alternatives splits the top
 * level at commas, conjunction gathers neighbouring operands, and disjunction handles what stands
 * in parentheses. The nodes keep views into the selector text, so it has to outlive the
 * alternatives that parse returns.
 */
#include "scope_selector.hpp"

#include <optional>
#include <string>
#include <variant>

namespace quillnest::render {

bool scope_matches(std::string_view scope, std::string_view selector) {
  if (scope.empty())
    return false;
  if (scope == selector)
    return true;
  // The length test comes first and keeps the index in range. For "source.python" and "source" the
  // character at 6 is the required dot.
  return scope.size() > selector.size() && scope.starts_with(selector) && scope[selector.size()] == '.';
}

// Each element takes the earliest scope that fits, which leaves the most scopes for the rest, so
// no backtracking is needed. Path a, c against scopes a, b, c takes 0, skips 1 and takes 2. An
// empty path matches any scopes.
bool path_matches(std::span<const std::string_view> path, std::span<const std::string_view> scopes) {
  if (scopes.size() < path.size())
    return false;
  std::size_t next = 0;
  for (std::string_view element : path) {
    while (next < scopes.size() && !scope_matches(scopes[next], element))
      ++next;
    if (next == scopes.size())
      return false;
    // A scope serves one element only, so the path "a a" needs two matching scopes.
    ++next;
  }
  return true;
}

// kind decides which member is used: path for Kind::path, children for the others. A negation has
// at most one child.
struct ScopeSelector::Node {
  enum class Kind { path, negation, all_of, any_of } kind;
  std::vector<std::string_view> path;
  std::vector<std::shared_ptr<const Node>> children;

  bool matches(std::span<const std::string_view> scopes) const {
    switch (kind) {
      case Kind::path:
        return path_matches(path, scopes);
      case Kind::negation:
        // A "-" with nothing to negate has no child and never matches.
        return !children.empty() && !children[0]->matches(scopes);
      case Kind::all_of:
        // Without children this is true, while any_of without children is false.
        for (const auto& child : children)
          if (!child->matches(scopes))
            return false;
        return true;
      case Kind::any_of:
        for (const auto& child : children)
          if (child->matches(scopes))
            return true;
        return false;
    }
    return false;
  }
};

bool ScopeSelector::Alternative::matches(std::span<const std::string_view> scopes) const {
  return matcher->matches(scopes);
}

namespace {

using Node = ScopeSelector::Node;
using NodePtr = std::shared_ptr<const Node>;

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == ':';
}

// Tokens: "L:"/"R:", identifiers ([\w.:][\w.:-]*), and the single characters , | - ( ).
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) { advance(); }
  const std::optional<std::string_view>& current() const { return current_; }
  bool is(std::string_view token) const { return current_ && *current_ == token; }
  bool is_identifier() const { return current_ && is_word_char((*current_)[0]); }
  void advance() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      // Tested before words, because 'L', 'R' and ':' are word characters and "L:text.html" would
      // otherwise come out as one identifier.
      const bool priority = (c == 'L' || c == 'R') && at_ + 1 < text_.size() && text_[at_ + 1] == ':';
      if (priority) {
        current_ = text_.substr(at_, 2);
        at_ += 2;
        return;
      }
      if (is_word_char(c)) {
        std::size_t end = at_ + 1;
        // A '-' continues a word but cannot start one: "a-b" is one identifier, "a -b" is three
        // tokens.
        while (end < text_.size() && (is_word_char(text_[end]) || text_[end] == '-'))
          ++end;
        current_ = text_.substr(at_, end - at_);
        at_ = end;
        return;
      }
      if (c == ',' || c == '|' || c == '-' || c == '(' || c == ')') {
        current_ = text_.substr(at_++, 1);
        return;
      }
      // Spaces and characters outside the grammar separate tokens and are otherwise ignored.
      ++at_;
    }
    current_.reset();
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::optional<std::string_view> current_;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : tokens_(text) {}

  std::vector<ScopeSelector::Alternative> alternatives() {
    std::vector<ScopeSelector::Alternative> out;
    while (tokens_.current()) {
      int priority = 0;
      const std::string_view token = *tokens_.current();
      if (token.size() == 2 && token[1] == ':') {
        priority = token[0] == 'R' ? 1 : token[0] == 'L' ? -1 : 0;
        tokens_.advance();
      }
      out.push_back({priority, conjunction()});
      // Parsing ends at a token that fits nowhere, such as a stray ")", and keeps the alternatives
      // read so far.
      if (!tokens_.is(","))
        break;
      tokens_.advance();
    }
    return out;
  }

 private:
  // Returns null when the token cannot start an operand, which is how conjunction knows to stop.
  // Consecutive identifiers form one path, so "- b c" negates the path b c as a whole. A missing
  // ")" is tolerated.
  NodePtr operand() {
    if (tokens_.is("-")) {
      tokens_.advance();
      auto node = std::make_shared<Node>(Node{Node::Kind::negation, {}, {}});
      if (NodePtr negated = operand())
        node->children.push_back(negated);
      return node;
    }
    if (tokens_.is("(")) {
      tokens_.advance();
      NodePtr inner = disjunction();
      if (tokens_.is(")"))
        tokens_.advance();
      return inner;
    }
    if (tokens_.is_identifier()) {
      auto node = std::make_shared<Node>(Node{Node::Kind::path, {}, {}});
      while (tokens_.is_identifier()) {
        node->path.push_back(*tokens_.current());
        tokens_.advance();
      }
      return node;
    }
    return nullptr;
  }

  // Operands side by side must all match: "text.html - comment" becomes all_of with a path and a
  // negation.
  NodePtr conjunction() {
    auto node = std::make_shared<Node>(Node{Node::Kind::all_of, {}, {}});
    while (NodePtr child = operand())
      node->children.push_back(child);
    return node;
  }

  NodePtr disjunction() {
    auto node = std::make_shared<Node>(Node{Node::Kind::any_of, {}, {}});
    while (true) {
      node->children.push_back(conjunction());
      if (!tokens_.is("|") && !tokens_.is(","))
        break;
      // Repeated separators count as one, so "(a || b)" has two children, not three.
      while (tokens_.is("|") || tokens_.is(","))
        tokens_.advance();
    }
    return node;
  }

  Tokens tokens_;
};

}  // namespace

std::vector<ScopeSelector::Alternative> ScopeSelector::parse(std::string_view selector) {
  return Parser(selector).alternatives();
}

}  // namespace quillnest::render
