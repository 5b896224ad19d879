#include "export/html_tree.hpp"

#include <functional>
#include <sstream>

namespace quillnest::testing {

namespace {

void walk(const GumboNode* node, const std::function<void(const GumboNode*)>& visit) {
  if (node->type != GUMBO_NODE_ELEMENT) return;
  visit(node);
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) walk(static_cast<const GumboNode*>(children.data[i]), visit);
}

bool has_class(const GumboNode* element, std::string_view css_class) {
  std::istringstream classes(attribute(element, "class"));
  std::string word;
  while (classes >> word)
    if (word == css_class) return true;
  return false;
}

}  // namespace

HtmlTree::HtmlTree(std::string text) : text_(std::move(text)) {
  output_ = gumbo_parse_with_options(&kGumboDefaultOptions, text_.data(), text_.size());
}

HtmlTree::~HtmlTree() { gumbo_destroy_output(&kGumboDefaultOptions, output_); }

std::vector<const GumboNode*> HtmlTree::all(std::string_view tag) const {
  std::vector<const GumboNode*> found;
  walk(output_->root, [&](const GumboNode* e) {
    if (tag_name(e) == tag) found.push_back(e);
  });
  return found;
}

const GumboNode* HtmlTree::first_with_class(std::string_view css_class) const {
  auto found = with_class(css_class);
  return found.empty() ? nullptr : found.front();
}

std::vector<const GumboNode*> HtmlTree::with_class(std::string_view css_class) const {
  std::vector<const GumboNode*> found;
  walk(output_->root, [&](const GumboNode* e) {
    if (has_class(e, css_class)) found.push_back(e);
  });
  return found;
}

std::string tag_name(const GumboNode* element) {
  if (element->v.element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element->v.element.tag);
  GumboStringPiece original = element->v.element.original_tag;
  gumbo_tag_from_original_text(&original);
  return std::string(original.data, original.length);
}

std::string attribute(const GumboNode* element, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&element->v.element.attributes, name);
  return a ? a->value : "";
}

std::string text_of(const GumboNode* node) {
  if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA)
    return node->v.text.text;
  if (node->type != GUMBO_NODE_ELEMENT) return "";
  std::string text;
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) text += text_of(static_cast<const GumboNode*>(children.data[i]));
  return text;
}

std::vector<const GumboNode*> child_elements(const GumboNode* element) {
  std::vector<const GumboNode*> out;
  const GumboVector& children = element->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_ELEMENT) out.push_back(child);
  }
  return out;
}

std::string outline(const GumboNode* element) {
  std::string out;
  for (const GumboNode* child : child_elements(element)) {
    if (!out.empty()) out += ' ';
    out += tag_name(child);
    std::string css_class = attribute(child, "class");
    for (char& c : css_class)
      if (c == ' ') c = '.';
    if (!css_class.empty()) out += "." + css_class;
  }
  return out;
}

}  // namespace quillnest::testing
