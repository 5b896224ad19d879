#include "convert/html/html_math.hpp"

#include <string>

#include "text/ascii.hpp"

namespace quillnest::convert {

std::string_view written_name(const GumboNode* element) {
  GumboStringPiece tag = element->v.element.original_tag;
  if (!tag.data || tag.length == 0) return {};
  gumbo_tag_from_original_text(&tag);
  return {tag.data, tag.length};
}

namespace {

// An element's local name in lower case: its tag, or for one the parser
// does not know ("mfrac", "m:math" in XHTML) the name it was written
// with, any prefix dropped.
std::string element_name(const GumboNode* element) {
  std::string name = element->v.element.tag != GUMBO_TAG_UNKNOWN
                         ? std::string(gumbo_normalized_tagname(element->v.element.tag))
                         : text::lower_ascii(written_name(element));
  if (size_t colon = name.rfind(':'); colon != std::string::npos) name.erase(0, colon + 1);
  return name;
}

}  // namespace

MathNode math_tree(const GumboNode* math, Budget& budget, unsigned depth) {
  budget.check_depth(depth);
  budget.tick();
  MathNode node;
  node.name = element_name(math);
  const GumboVector& attributes = math->v.element.attributes;
  for (unsigned i = 0; i < attributes.length; ++i) {
    const auto* a = static_cast<const GumboAttribute*>(attributes.data[i]);
    node.attributes.emplace_back(text::lower_ascii(a->name), a->value);
  }
  const GumboVector& children = math->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE)
      node.children.push_back(math_tree(child, budget, depth + 1));
    else if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_CDATA || child->type == GUMBO_NODE_WHITESPACE)
      node.children.push_back({{}, child->v.text.text, {}, {}});
  }
  return node;
}

}  // namespace quillnest::convert
