#include "convert/html/html_math.hpp"

#include "text/ascii.hpp"

namespace quillnest::convert {

std::string element_name(const GumboNode* element) {
  std::string name;
  if (element->v.element.tag != GUMBO_TAG_UNKNOWN) {
    name = gumbo_normalized_tagname(element->v.element.tag);
  } else {
    GumboStringPiece tag = element->v.element.original_tag;
    gumbo_tag_from_original_text(&tag);
    name = text::lower_ascii(std::string_view(tag.data ? tag.data : "", tag.length));
  }
  if (size_t colon = name.rfind(':'); colon != std::string::npos) name.erase(0, colon + 1);
  return name;
}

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
