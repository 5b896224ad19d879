// Reading a written page back through a real HTML parser.
#pragma once

#include <gumbo.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillnest::testing {

class HtmlTree {
 public:
  explicit HtmlTree(std::string text);
  ~HtmlTree();
  HtmlTree(const HtmlTree&) = delete;
  HtmlTree& operator=(const HtmlTree&) = delete;

  const GumboNode* root() const { return output_->root; }
  // Every element with this tag name, in document order.
  std::vector<const GumboNode*> all(std::string_view tag) const;
  // The first element with this class among its classes; null when none.
  const GumboNode* first_with_class(std::string_view css_class) const;
  std::vector<const GumboNode*> with_class(std::string_view css_class) const;

 private:
  std::string text_;
  GumboOutput* output_;
};

std::string tag_name(const GumboNode* element);
std::string attribute(const GumboNode* element, const char* name);
// The text of every descendant text node, concatenated.
std::string text_of(const GumboNode* node);
std::vector<const GumboNode*> child_elements(const GumboNode* element);
// The child elements as "tag.class" words joined by spaces, e.g.
// "header.doc-head div.doc-layout footer.doc-foot".
std::string outline(const GumboNode* element);

}  // namespace quillnest::testing
