#include "convert/math/mathml.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "convert/math/formula_markdown.hpp"
#include "convert/math/tex.hpp"
#include "text/ascii.hpp"

namespace quillnest::convert {

namespace {

bool is_blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

void collect_text(const MathNode& n, std::string& out) {
  if (n.name.empty()) out += n.text;
  for (const MathNode& c : n.children) collect_text(c, out);
}

// The text of a token element (mi, mo, mn, mtext), its ends trimmed.
std::string token_text(const MathNode& n) {
  std::string out;
  collect_text(n, out);
  return std::string(trimmed(out));
}

// The element children and the text that is not white space: the
// arguments of a layout element.
std::vector<const MathNode*> arguments(const MathNode& n) {
  std::vector<const MathNode*> out;
  for (const MathNode& c : n.children)
    if (!c.name.empty() || !is_blank(c.text)) out.push_back(&c);
  return out;
}

bool is_tex_encoding(std::string_view encoding) {
  return text::lower_ascii(encoding).find("tex") != std::string::npos;
}

bool is_ascii_word(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// The command that sets `tex` in a mathvariant's style; none for the
// default style.
std::string_view variant_command(std::string_view variant, bool single_letter) {
  if (variant == "bold") return "\\mathbf";
  if (variant == "italic") return single_letter ? "" : "\\mathit";
  if (variant == "bold-italic") return "\\boldsymbol";
  if (variant == "double-struck") return "\\mathbb";
  if (variant == "script" || variant == "bold-script") return "\\mathcal";
  if (variant == "fraktur" || variant == "bold-fraktur") return "\\mathfrak";
  if (variant.starts_with("sans-serif")) return "\\mathsf";
  if (variant == "monospace") return "\\mathtt";
  if (variant == "normal") return single_letter ? "\\mathrm" : "";
  return "";
}

std::string_view opening_fence(std::string_view c) {
  for (std::string_view f : {"(", "[", "{", "⟨", "〈", "⌊", "⌈", "|", "‖", "⟦"})
    if (c == f) return f;
  return {};
}

bool is_closing_fence(std::string_view c) {
  for (std::string_view f : {")", "]", "}", "⟩", "〉", "⌋", "⌉", "|", "‖", "⟧"})
    if (c == f) return true;
  return false;
}

std::string braced(std::string_view tex) { return tex_argument(tex); }

// A script's base: braces unless it is one unit.
std::string base_of(const std::string& tex) { return tex.empty() ? "{}" : is_tex_atom(tex) ? tex : braced(tex); }

class Translator {
 public:
  std::string node(const MathNode& n) {
    Tex out;
    write(n, out);
    return out.take();
  }

 private:
  std::string row(const std::vector<const MathNode*>& items, size_t begin, size_t end) {
    Tex out;
    for (size_t i = begin; i < end; ++i) write(*items[i], out);
    return out.take();
  }

  // A row whose first and last children are a pair of fences around the
  // rest grows them with the content, as the MathML renderer would.
  void row(const MathNode& n, Tex& out) {
    std::vector<const MathNode*> items = arguments(n);
    if (items.size() >= 2 && encloses(items)) {
      out.add("\\left" + tex_delimiter(token_text(*items.front())));
      out.add(row(items, 1, items.size() - 1));
      out.add("\\right" + tex_delimiter(token_text(*items.back())));
      return;
    }
    for (const MathNode* item : items) write(*item, out);
  }

  static bool is_fence(const MathNode& n) { return n.name == "mo" && n.attribute("stretchy") != "false"; }

  static bool encloses(const std::vector<const MathNode*>& items) {
    const MathNode& first = *items.front();
    const MathNode& last = *items.back();
    if (!is_fence(first) || !is_fence(last)) return false;
    std::string open = token_text(first), close = token_text(last);
    bool declared = first.attribute("fence") == "true" && last.attribute("fence") == "true";
    if (declared && (open.empty() || !opening_fence(open).empty()) && (close.empty() || is_closing_fence(close)))
      return true;
    if (opening_fence(open).empty() || !is_closing_fence(close) || open == "|" || open == "‖") return false;
    // Not two groups side by side: "(a)+(b)".
    int depth = 1;
    for (size_t i = 1; i + 1 < items.size(); ++i) {
      if (items[i]->name != "mo") continue;
      std::string t = token_text(*items[i]);
      if (!opening_fence(t).empty() && t != "|") ++depth;
      else if (is_closing_fence(t) && t != "|" && --depth == 0) return false;
    }
    return depth == 1;
  }

  std::string argument(const std::vector<const MathNode*>& args, size_t i) {
    return i < args.size() ? node(*args[i]) : std::string();
  }

  static void styled(Tex& out, std::string_view command, const std::string& tex) {
    if (command.empty()) out.add(tex);
    else out.add(std::string(command)).group(tex);
  }

  void identifier(const MathNode& n, Tex& out) {
    std::string t = token_text(n);
    if (t.empty()) return;
    std::string_view variant = n.attribute("mathvariant");
    if (is_ascii_word(t) && t.size() > 1) {
      std::string function = tex_function(t);
      bool known = !function.starts_with("\\operatorname");
      std::string_view command = variant_command(variant, false);
      // A name of several letters is set upright, as MathML has it.
      if (command.empty() && !known) command = "\\mathrm";
      styled(out, command, known ? function : t);
      return;
    }
    Tex inner;
    inner.math_chars(t);
    styled(out, variant_command(variant, is_ascii_word(t)), inner.take());
  }

  void operator_(const MathNode& n, Tex& out) {
    std::string t = token_text(n);
    if (is_ascii_word(t) && t.size() > 1) out.add(tex_function(t));
    else out.math_chars(t);
  }

  void scripts(const MathNode& n, Tex& out, const std::vector<const MathNode*>& args) {
    std::string base = base_of(argument(args, 0));
    out.add(base);
    if (n.name == "msub" || n.name == "msubsup") out.add("_").group(argument(args, 1));
    if (n.name == "msup") out.add("^").group(argument(args, 1));
    if (n.name == "msubsup") out.add("^").group(argument(args, 2));
  }

  void under_over(const MathNode& n, Tex& out, const std::vector<const MathNode*>& args) {
    std::string base = argument(args, 0);
    bool under = n.name != "mover", over = n.name != "munder";
    const MathNode* under_node = under && args.size() > 1 ? args[1] : nullptr;
    const MathNode* over_node = over ? (n.name == "mover" ? (args.size() > 1 ? args[1] : nullptr)
                                                          : (args.size() > 2 ? args[2] : nullptr))
                                     : nullptr;
    auto accent_of = [&](const MathNode* script, bool above) -> std::string_view {
      if (!script || script->name != "mo") return {};
      return tex_accent(token_text(*script), above, !is_tex_atom(base));
    };
    // An accent stands on the base; a script of another kind goes above
    // or below it.
    if (std::string_view a = accent_of(over_node, true); !a.empty() && !under_node) {
      out.add(a).group(base);
      return;
    }
    if (std::string_view a = accent_of(under_node, false); !a.empty() && !over_node) {
      out.add(a).group(base);
      return;
    }
    std::string below = under_node ? node(*under_node) : std::string();
    std::string above = over_node ? node(*over_node) : std::string();
    if (is_tex_operator(base)) {
      out.add(base).add("\\limits");
      if (under_node) out.add("_").group(below);
      if (over_node) out.add("^").group(above);
      return;
    }
    std::string tex = base;
    if (under_node) tex = "\\underset" + braced(below) + braced(tex);
    if (over_node) tex = "\\overset" + braced(above) + braced(tex);
    out.add(tex);
  }

  void fraction(const MathNode& n, Tex& out, const std::vector<const MathNode*>& args) {
    std::string num = argument(args, 0), den = argument(args, 1);
    std::string_view thickness = n.attribute("linethickness");
    if (!thickness.empty() && std::strtod(std::string(thickness).c_str(), nullptr) == 0.0 &&
        thickness.find_first_of("123456789") == std::string_view::npos) {
      out.add("\\genfrac{}{}{0pt}{}").group(num).group(den);
    } else if (n.attribute("bevelled") == "true") {
      out.add(base_of(num)).add("/").add(base_of(den));
    } else {
      out.add("\\frac").group(num).group(den);
    }
  }

  void fenced(const MathNode& n, Tex& out, const std::vector<const MathNode*>& args) {
    auto attribute_or = [&](std::string_view key, std::string_view fallback) {
      for (const auto& [k, v] : n.attributes)
        if (k == key) return std::string(v);
      return std::string(fallback);
    };
    std::string open = attribute_or("open", "("), close = attribute_or("close", ")");
    std::string separators = attribute_or("separators", ",");
    std::erase_if(separators, [](char c) { return c == ' '; });
    out.add("\\left" + tex_delimiter(open));
    for (size_t i = 0; i < args.size(); ++i) {
      if (i > 0 && !separators.empty()) out.math_chars(std::string(1, separators[std::min(i - 1, separators.size() - 1)]));
      write(*args[i], out);
    }
    out.add("\\right" + tex_delimiter(close));
  }

  void enclosed(const MathNode& n, Tex& out) {
    Tex inner;
    row(n, inner);
    std::string_view notation = n.attribute("notation");
    std::string_view command = notation.find("box") != std::string_view::npos       ? "\\boxed"
                               : notation.find("strike") != std::string_view::npos  ? "\\cancel"
                               : notation.find("radical") != std::string_view::npos ? "\\sqrt"
                               : notation == "top"                                  ? "\\overline"
                               : notation == "bottom"                               ? "\\underline"
                                                                                    : "";
    styled(out, command, inner.take());
  }

  void table(const MathNode& n, Tex& out) {
    std::string body;
    for (const MathNode* tr : arguments(n)) {
      if (tr->name != "mtr" && tr->name != "mlabeledtr") continue;
      std::vector<const MathNode*> cells = arguments(*tr);
      // A labelled row's first cell is its equation number.
      size_t first = tr->name == "mlabeledtr" && !cells.empty() ? 1 : 0;
      if (!body.empty()) body += " \\\\ ";
      for (size_t i = first; i < cells.size(); ++i) {
        if (i > first) body += " & ";
        body += node(*cells[i]);
      }
    }
    out.add("\\begin{matrix} " + body + " \\end{matrix}");
  }

  void multiscripts(Tex& out, const std::vector<const MathNode*>& args) {
    std::string base = base_of(argument(args, 0));
    std::string post, pre;
    bool prescripts = false;
    for (size_t i = 1; i < args.size(); i += 2) {
      if (args[i]->name == "mprescripts") {
        prescripts = true;
        --i;  // the pairs begin after it
        continue;
      }
      std::string sub = node(*args[i]), sup = i + 1 < args.size() ? node(*args[i + 1]) : std::string();
      std::string& into = prescripts ? pre : post;
      if (!sub.empty()) into += "_" + braced(sub);
      if (!sup.empty()) into += "^" + braced(sup);
    }
    if (!pre.empty()) out.add("{}" + pre);
    out.add(base).add(post);
  }

  void semantics(Tex& out, const std::vector<const MathNode*>& args) {
    for (const MathNode* a : args)
      if ((a->name == "annotation" || a->name == "annotation-xml") && is_tex_encoding(a->attribute("encoding"))) {
        std::string tex = tidy_tex(token_text(*a));
        if (!tex.empty()) {
          out.add(tex);
          return;
        }
      }
    for (const MathNode* a : args)
      if (a->name != "annotation" && a->name != "annotation-xml") return write(*a, out);
  }

  void write(const MathNode& n, Tex& out) {
    const std::string& name = n.name;
    if (name.empty()) {
      out.math_chars(n.text);
      return;
    }
    if (name == "mi") return identifier(n, out);
    if (name == "mn") {
      Tex digits;
      digits.math_chars(token_text(n));
      return styled(out, variant_command(n.attribute("mathvariant"), false), digits.take());
    }
    if (name == "mo") return operator_(n, out);
    if (name == "mtext") {
      std::string t;
      collect_text(n, t);
      if (is_blank(t)) out.add("\\ ");
      else out.text(std::string(trimmed(t)));
      return;
    }
    if (name == "ms") {
      out.text("\"" + token_text(n) + "\"");
      return;
    }
    if (name == "mspace") {
      std::string_view width = n.attribute("width");
      out.add(std::strtod(std::string(width).c_str(), nullptr) >= 1.0 && width.ends_with("em") ? "\\quad" : "\\ ");
      return;
    }
    if (name == "mglyph") {
      out.text(n.attribute("alt"));
      return;
    }
    if (name == "annotation" || name == "annotation-xml" || name == "none" || name == "mprescripts") return;
    std::vector<const MathNode*> args = arguments(n);
    if (name == "msub" || name == "msup" || name == "msubsup") return scripts(n, out, args);
    if (name == "munder" || name == "mover" || name == "munderover") return under_over(n, out, args);
    if (name == "mfrac") return fraction(n, out, args);
    if (name == "msqrt") {
      Tex inner;
      row(n, inner);
      out.add("\\sqrt").group(inner.str());
      return;
    }
    if (name == "mroot") {
      out.add("\\sqrt[" + std::string(tex_unbraced(argument(args, 1))) + "]").group(argument(args, 0));
      return;
    }
    if (name == "mfenced") return fenced(n, out, args);
    if (name == "menclose") return enclosed(n, out);
    if (name == "mphantom") {
      Tex inner;
      row(n, inner);
      out.add("\\phantom").group(inner.str());
      return;
    }
    if (name == "mtable") return table(n, out);
    if (name == "mmultiscripts") return multiscripts(out, args);
    if (name == "semantics") return semantics(out, args);
    if (name == "maction") {
      if (!args.empty()) write(*args.front(), out);
      return;
    }
    // mrow, mstyle, mpadded, merror, math and what MathML may add: the
    // content in order.
    row(n, out);
  }
};

const MathNode* find_annotation(const MathNode& n, std::string_view encoding) {
  if ((n.name == "annotation" || n.name == "annotation-xml") &&
      text::lower_ascii(n.attribute("encoding")) == text::lower_ascii(encoding))
    return &n;
  for (const MathNode& c : n.children)
    if (const MathNode* found = find_annotation(c, encoding)) return found;
  return nullptr;
}

constexpr auto kAttributeNames = std::to_array<std::string_view>({
    "alt", "alttext", "bevelled", "close", "display", "encoding", "fence", "linethickness",
    "mathvariant", "mode", "notation", "open", "separators", "stretchy", "width",
});

}  // namespace

std::span<const std::string_view> mathml_attribute_names() { return kAttributeNames; }

std::string_view MathNode::attribute(std::string_view key) const {
  for (const auto& [k, v] : attributes)
    if (k == key) return v;
  return {};
}

Formula mathml_formula(const MathNode& math) {
  Formula out;
  out.display = math.attribute("display") == "block" || math.attribute("mode") == "display";
  out.tex = Translator().node(math);
  if (out.tex.empty()) {
    Tex alt;
    alt.text(std::string(trimmed(math.attribute("alttext"))));
    out.tex = alt.take();
  }
  return out;
}

std::optional<std::string> mathml_annotation(const MathNode& math, std::string_view encoding) {
  const MathNode* found = find_annotation(math, encoding);
  if (!found) return std::nullopt;
  return token_text(*found);
}

}  // namespace quillnest::convert
