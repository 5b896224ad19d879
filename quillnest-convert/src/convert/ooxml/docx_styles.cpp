#include "convert/ooxml/docx_styles.hpp"

#include <algorithm>
#include <cstdlib>

#include "convert/office/style_names.hpp"
#include "convert/xml/xml_stream.hpp"

namespace quillnest::convert {

namespace {

using Node = XmlStream::Node;

// Styles based on styles based on ... a document may loop them.
constexpr int kMaxChain = 16;

// A toggle property: on unless its value says off.
bool toggle(const XmlStream& x) {
  std::string v = x.attribute(Ns::Word, "val");
  return !(v == "0" || v == "false" || v == "off" || v == "none");
}

int number(const std::string& text, int fallback) {
  if (text.empty()) return fallback;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  return end && *end == '\0' ? static_cast<int>(std::clamp(v, -1L, 1'000'000L)) : fallback;
}

// Reads the children of the current element until its end, calling
// `on_start` for each child element that starts.
template <typename OnStart>
void children(XmlStream& x, OnStart on_start) {
  int depth = x.enter();
  while (x.next_within(depth)) {
    if (x.node() == Node::Start) on_start();
  }
}

NumberingRef read_numbering_ref(XmlStream& x) {
  NumberingRef ref;
  children(x, [&] {
    if (x.name() == "numId") ref.num_id = x.attribute(Ns::Word, "val");
    else if (x.name() == "ilvl") ref.level = std::clamp(number(x.attribute(Ns::Word, "val"), 0), 0, 8);
  });
  return ref;
}

}  // namespace

void RunProperties::inherit(const RunProperties& beneath) {
  if (!bold) bold = beneath.bold;
  if (!italic) italic = beneath.italic;
  if (!strike) strike = beneath.strike;
  if (!code) code = beneath.code;
  if (!hidden) hidden = beneath.hidden;
  if (!script) script = beneath.script;
}

TextStyle RunProperties::style() const {
  return {bold.value_or(false), italic.value_or(false), strike.value_or(false), code.value_or(false),
          script.value_or(Script::None)};
}

RunProperties read_run_properties(XmlStream& x) {
  RunProperties p;
  children(x, [&] {
    std::string_view n = x.name();
    if (x.ns() != Ns::Word) return x.skip();
    if (n == "b") p.bold = toggle(x);
    else if (n == "i") p.italic = toggle(x);
    else if (n == "strike" || n == "dstrike") p.strike = p.strike.value_or(false) || toggle(x);
    else if (n == "vanish" || n == "specVanish") p.hidden = toggle(x);
    else if (n == "vertAlign") {
      std::string v = x.attribute(Ns::Word, "val");
      p.script = v == "superscript" ? Script::Super : v == "subscript" ? Script::Sub : Script::None;
    }
    else if (n == "rFonts") {
      std::string font = x.attribute(Ns::Word, "ascii");
      if (font.empty()) font = x.attribute(Ns::Word, "hAnsi");
      if (!font.empty()) p.code = is_monospace_font(font);
    } else if (n == "rStyle") {
      p.style_id = x.attribute(Ns::Word, "val");
    } else {
      x.skip();  // w:rPrChange holds the formatting before a tracked change
    }
  });
  return p;
}

void DocxStyles::load(Package& package, const std::string& part) {
  ZipEntryStream entry = package.zip().open(part);
  XmlStream x(entry, package.budget());
  while (x.next()) {
    if (x.node() != Node::Start || !x.is(Ns::Word, "style")) continue;
    std::string type = x.attribute(Ns::Word, "type");
    std::string id = x.attribute(Ns::Word, "styleId");
    std::string is_default = x.attribute(Ns::Word, "default");
    if (type != "paragraph" && type != "character") {
      x.skip();
      continue;
    }
    if (type == "paragraph" && (is_default == "1" || is_default == "true")) default_paragraph_ = id;
    Style s;
    children(x, [&] {
      std::string_view n = x.name();
      if (n == "name") {
        s.name = x.attribute(Ns::Word, "val");
      } else if (n == "basedOn") {
        s.based_on = x.attribute(Ns::Word, "val");
      } else if (n == "pPr") {
        children(x, [&] {
          if (x.name() == "outlineLvl") s.outline = number(x.attribute(Ns::Word, "val"), -1);
          else if (x.name() == "numPr") s.numbering = read_numbering_ref(x);
          else x.skip();
        });
      } else if (n == "rPr") {
        s.run = read_run_properties(x);
      } else {
        x.skip();
      }
    });
    styles_.emplace(std::move(id), std::move(s));
  }
}

const DocxStyles::Style* DocxStyles::find(const std::string& id) const {
  auto it = styles_.find(id);
  return it == styles_.end() ? nullptr : &it->second;
}

ParagraphStyle DocxStyles::paragraph(const std::string& id) const {
  ParagraphStyle out;
  StyleChain chain;
  const Style* s = find(id.empty() ? default_paragraph_ : id);
  for (int hops = 0; s && hops < kMaxChain; ++hops, s = find(s->based_on)) {
    chain.add(s->name, s->outline);
    if (!out.numbering && s->numbering) out.numbering = s->numbering;
    out.run.inherit(s->run);
  }
  out.heading = chain.heading;
  out.code = chain.code || out.run.code.value_or(false);
  out.quote = chain.quote;
  return out;
}

RunProperties DocxStyles::character(const std::string& id) const {
  RunProperties out;
  const Style* s = find(id);
  for (int hops = 0; s && hops < kMaxChain; ++hops, s = find(s->based_on)) {
    if (is_code_character_style(s->name)) out.code = out.code.value_or(true);
    out.inherit(s->run);
  }
  return out;
}

void DocxNumbering::load(Package& package, const std::string& part) {
  ZipEntryStream entry = package.zip().open(part);
  XmlStream x(entry, package.budget());
  while (x.next()) {
    if (x.node() != Node::Start) continue;
    if (x.is(Ns::Word, "abstractNum")) {
      auto& levels = abstracts_[x.attribute(Ns::Word, "abstractNumId")];
      children(x, [&] {
        if (x.name() != "lvl") return x.skip();
        Level& level = levels[std::clamp(number(x.attribute(Ns::Word, "ilvl"), 0), 0, 8)];
        children(x, [&] {
          if (x.name() == "numFmt") level.format = x.attribute(Ns::Word, "val");
          else if (x.name() == "start") level.start = static_cast<std::uint64_t>(std::max(number(x.attribute(Ns::Word, "val"), 1), 0));
          else x.skip();
        });
      });
    } else if (x.is(Ns::Word, "num")) {
      Num& num = nums_[x.attribute(Ns::Word, "numId")];
      children(x, [&] {
        if (x.name() == "abstractNumId") {
          num.abstract_id = x.attribute(Ns::Word, "val");
        } else if (x.name() == "lvlOverride") {
          int ilvl = std::clamp(number(x.attribute(Ns::Word, "ilvl"), 0), 0, 8);
          children(x, [&] {
            if (x.name() == "startOverride")
              num.start_overrides[ilvl] = static_cast<std::uint64_t>(std::max(number(x.attribute(Ns::Word, "val"), 1), 0));
            else x.skip();
          });
        } else {
          x.skip();
        }
      });
    }
  }
}

const DocxNumbering::Level* DocxNumbering::level(const NumberingRef& ref) const {
  auto num = nums_.find(ref.num_id);
  if (num == nums_.end()) return nullptr;
  auto abstract = abstracts_.find(num->second.abstract_id);
  if (abstract == abstracts_.end()) return nullptr;
  auto level = abstract->second.find(ref.level);
  return level == abstract->second.end() ? nullptr : &level->second;
}

DocxNumbering::Marker DocxNumbering::marker(const NumberingRef& ref) const {
  const Level* l = level(ref);
  if (!l) return {};
  return {l->format != "bullet" && l->format != "none", l->format != "none"};
}

std::uint64_t DocxNumbering::next_number(const NumberingRef& ref) {
  const Level* l = level(ref);
  std::uint64_t start = l ? l->start : 1;
  auto num = nums_.find(ref.num_id);
  if (num != nums_.end()) {
    auto o = num->second.start_overrides.find(ref.level);
    if (o != num->second.start_overrides.end()) start = o->second;
  }
  return counters_[ref.num_id].next(ref.level, start);
}

}  // namespace quillnest::convert
