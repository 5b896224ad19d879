// MathML to TeX. The tree comes from the HTML parser (pages, EPUB books)
// or from an XML part (an OpenDocument formula object); a formula that
// carries its TeX as an annotation is written from that.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillnest::convert {

struct MathNode {
  std::string name;  // the element's local name in lower case; empty for text
  std::string text;  // of text
  std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case
  std::vector<MathNode> children;

  std::string_view attribute(std::string_view key) const;
};

struct Formula {
  std::string tex;
  bool display = false;
};

// The attributes the translation reads, for a reader that looks
// attributes up by name.
std::span<const std::string_view> mathml_attribute_names();

// A <math> element: the TeX annotation's when it has one, else the
// translation; what has no translation keeps its text. Shown on its own
// when it says display="block".
Formula mathml_formula(const MathNode& math);

// The text of the formula's annotation in this encoding (compared without
// regard to case), e.g. "StarMath 5.0", when it carries one.
std::optional<std::string> mathml_annotation(const MathNode& math, std::string_view encoding);

}  // namespace quillnest::convert
