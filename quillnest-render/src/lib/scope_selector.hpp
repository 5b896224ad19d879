#pragma once
// TextMate scope selectors: "L:text.html - (comment, meta.tag)" and the like.
// Used for grammar injections; themes use the plain descendant paths.

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace quillnest::render {

// "keyword" matches the scope "keyword.control" but not "keywords".
bool scope_matches(std::string_view scope, std::string_view selector);

// True when each selector element matches a scope, in order, the scopes
// listed outermost first.
bool path_matches(std::span<const std::string_view> path, std::span<const std::string_view> scopes);

class ScopeSelector {
 public:
  struct Node;
  // One comma-separated alternative and its priority: -1 for "L:", 1 for "R:".
  struct Alternative {
    int priority = 0;
    std::shared_ptr<const Node> matcher;
    bool matches(std::span<const std::string_view> scopes) const;
  };

  static std::vector<Alternative> parse(std::string_view selector);
};

}  // namespace quillnest::render
