#include "convert/odf/odf_formula.hpp"

#include "convert/convert_error.hpp"
#include "convert/math/mathml.hpp"
#include "convert/math/star_math.hpp"
#include "convert/ooxml/package.hpp"
#include "convert/xml/xml_stream.hpp"
#include "convert/zip/zip_archive.hpp"
#include "text/ascii.hpp"

namespace quillnest::convert {

namespace {

using Node = XmlStream::Node;

// At the Start of a MathML element: it and its content.
MathNode math_tree(XmlStream& x) {
  MathNode node;
  node.name = text::lower_ascii(x.name());
  for (std::string_view name : mathml_attribute_names()) {
    std::string value = x.attribute(name);
    if (value.empty()) value = x.attribute(Ns::MathMl, name);
    if (!value.empty()) node.attributes.emplace_back(name, std::move(value));
  }
  int depth = x.enter();
  while (x.next_within(depth)) {
    if (x.node() == Node::Text) node.children.push_back({{}, std::string(x.text()), {}, {}});
    else if (x.node() == Node::Start) node.children.push_back(math_tree(x));
  }
  return node;
}

// The first <math> inside the current element, to the element's End.
std::optional<MathNode> find_math(XmlStream& x) {
  std::optional<MathNode> found;
  int depth = x.enter();
  while (x.next_within(depth)) {
    if (x.node() != Node::Start) continue;
    if (!found && x.is(Ns::MathMl, "math")) found = math_tree(x);
    else if (found) x.skip();
  }
  return found;
}

std::string formula_tex(const MathNode& math) {
  if (std::optional<std::string> source = mathml_annotation(math, "StarMath 5.0")) {
    std::string tex = star_math_to_tex(*source);
    if (!tex.empty()) return tex;
  }
  return mathml_formula(math).tex;
}

// Formula parts written by older versions name the document type of
// their MathML; with no declarations of its own it says nothing, and the
// XML reader admits no document type.
std::string without_doctype(std::string xml) {
  size_t begin = xml.find("<!DOCTYPE");
  if (begin == std::string::npos) return xml;
  size_t end = xml.find('>', begin);
  if (end == std::string::npos || xml.find('[', begin) < end) return xml;
  xml.erase(begin, end + 1 - begin);
  return xml;
}

}  // namespace

std::optional<std::string> read_formula_object(XmlStream& x, ZipArchive& zip) {
  std::string href = x.attribute(Ns::XLink, "href");
  if (href.empty()) {
    std::optional<MathNode> math = find_math(x);
    return math ? std::optional(formula_tex(*math)) : std::nullopt;
  }
  x.skip();
  if (href.find(':') != std::string::npos) return std::nullopt;
  std::string part = resolve_part("", href) + "/content.xml";
  if (!zip.contains(part)) return std::nullopt;
  try {
    std::string xml = without_doctype(zip.read(part));
    XmlStream object(xml, part, zip.budget());
    while (object.next()) {
      if (object.node() != Node::Start) continue;
      if (object.is(Ns::MathMl, "math")) return formula_tex(math_tree(object));
    }
  } catch (const ConvertError& e) {
    // A broken object leaves its stand-in picture; the document is fine.
    if (e.kind() != ConvertErrorKind::Malformed) throw;
  }
  return std::nullopt;
}

}  // namespace quillnest::convert
