#pragma once

#include <string>
#include <string_view>

#include "doc/markdown_options.hpp"

struct cmark_node;
struct cmark_parser;

namespace quillnest::md {

// One text parsed by cmark-gfm with the settings and extensions of a
// document; owns the parser (which owns the extension list) and the tree.
class CmarkDocument {
 public:
  CmarkDocument(std::string_view text, const MarkdownOptions& options);
  CmarkDocument(const CmarkDocument&) = delete;
  CmarkDocument& operator=(const CmarkDocument&) = delete;
  ~CmarkDocument();

  cmark_node* root() const { return root_; }

  // HTML of one node rendered alone.
  std::string render(cmark_node* node) const;

 private:
  int flags_;
  cmark_parser* parser_;
  cmark_node* root_;
};

}  // namespace quillnest::md
