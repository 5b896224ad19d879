#include "convert/odf/odf_styles.hpp"

#include <cstdlib>

#include "convert/office/style_names.hpp"
#include "convert/xml/xml_stream.hpp"

namespace quillnest::convert {

namespace {

constexpr int kMaxChain = 16;

}  // namespace

bool OdfStyles::read_declaration(XmlStream& x) {
  if (x.is(Ns::Style, "font-face")) {
    bool fixed = x.attribute(Ns::Style, "font-pitch") == "fixed" || is_monospace_font(x.attribute(Ns::Svg, "font-family")) ||
                 is_monospace_font(x.attribute(Ns::Style, "name"));
    fixed_fonts_[x.attribute(Ns::Style, "name")] = fixed;
    x.skip();
    return true;
  }
  if (x.is(Ns::Text, "list-style")) {
    auto& levels = lists_[x.attribute(Ns::Style, "name")];
    int depth = x.enter();
    while (x.next_within(depth)) {
      if (x.node() != XmlStream::Node::Start || x.ns() != Ns::Text) continue;
      int level = std::atoi(x.attribute(Ns::Text, "level").c_str()) - 1;
      if (level < 0 || level > 9) continue;
      if (x.name() == "list-level-style-number") levels[level] = true;
      else if (x.name() == "list-level-style-bullet" || x.name() == "list-level-style-image") levels[level] = false;
      x.skip();
    }
    return true;
  }
  if (!x.is(Ns::Style, "style")) return false;
  std::string family = x.attribute(Ns::Style, "family");
  if (family != "text" && family != "paragraph") {
    x.skip();
    return true;
  }
  Style s;
  std::string name = x.attribute(Ns::Style, "name");
  s.display_name = x.attribute(Ns::Style, "display-name");
  if (s.display_name.empty()) s.display_name = name;
  s.parent = x.attribute(Ns::Style, "parent-style-name");
  s.list_style = x.attribute(Ns::Style, "list-style-name");
  int depth = x.enter();
  while (x.next_within(depth)) {
    if (x.node() != XmlStream::Node::Start || !x.is(Ns::Style, "text-properties")) continue;
    std::string weight = x.attribute(Ns::Fo, "font-weight");
    if (!weight.empty()) s.props.bold = weight == "bold" || std::atoi(weight.c_str()) >= 600;
    std::string style = x.attribute(Ns::Fo, "font-style");
    if (!style.empty()) s.props.italic = style == "italic" || style == "oblique";
    std::string strike = x.attribute(Ns::Style, "text-line-through-style");
    if (!strike.empty()) s.props.strike = strike != "none";
    // "super 58%", "sub 58%", or a raise in percent ("33% 58%", "-33% 58%").
    if (std::string position = x.attribute(Ns::Style, "text-position"); !position.empty()) {
      double raise = position.starts_with("super") ? 1 : position.starts_with("sub") ? -1 : std::atof(position.c_str());
      s.props.script = raise > 0 ? Script::Super : raise < 0 ? Script::Sub : Script::None;
    }
    std::string font = x.attribute(Ns::Style, "font-name");
    if (!font.empty()) {
      auto it = fixed_fonts_.find(font);
      s.props.code = it != fixed_fonts_.end() ? it->second : is_monospace_font(font);
    } else if (std::string family_name = x.attribute(Ns::Fo, "font-family"); !family_name.empty()) {
      s.props.code = is_monospace_font(family_name);
    }
  }
  styles_[name] = std::move(s);
  return true;
}

const OdfStyles::Style* OdfStyles::find(const std::string& name) const {
  auto it = styles_.find(name);
  return it == styles_.end() ? nullptr : &it->second;
}

OdfStyles::Props OdfStyles::resolved(const std::string& name) const {
  Props out;
  const Style* s = find(name);
  for (int hops = 0; s && hops < kMaxChain; ++hops, s = find(s->parent)) {
    if (!out.bold) out.bold = s->props.bold;
    if (!out.italic) out.italic = s->props.italic;
    if (!out.strike) out.strike = s->props.strike;
    if (!out.code) out.code = s->props.code;
    if (!out.script) out.script = s->props.script;
    if (!out.code && is_code_character_style(s->display_name)) out.code = true;
  }
  return out;
}

TextStyle OdfStyles::text(const std::string& name) const {
  Props p = resolved(name);
  return {p.bold.value_or(false), p.italic.value_or(false), p.strike.value_or(false), p.code.value_or(false),
          p.script.value_or(Script::None)};
}

bool OdfStyles::code_paragraph(const std::string& name) const {
  const Style* s = find(name);
  for (int hops = 0; s && hops < kMaxChain; ++hops, s = find(s->parent))
    if (is_code_paragraph_style(s->display_name)) return true;
  return false;
}

bool OdfStyles::quote_paragraph(const std::string& name) const {
  const Style* s = find(name);
  for (int hops = 0; s && hops < kMaxChain; ++hops, s = find(s->parent))
    if (is_quote_style(s->display_name)) return true;
  return false;
}

std::string OdfStyles::list_style_of_paragraph(const std::string& name) const {
  const Style* s = find(name);
  for (int hops = 0; s && hops < kMaxChain; ++hops, s = find(s->parent))
    if (!s->list_style.empty()) return s->list_style;
  return {};
}

bool OdfStyles::numbered(const std::string& list_style, int level) const {
  auto it = lists_.find(list_style);
  if (it == lists_.end()) return false;
  auto l = it->second.find(level);
  return l != it->second.end() && l->second;
}

}  // namespace quillnest::convert
