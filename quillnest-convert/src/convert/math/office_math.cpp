#include "convert/math/office_math.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "convert/math/tex.hpp"
#include "convert/xml/xml_stream.hpp"

namespace quillnest::convert {

namespace {

using Node = XmlStream::Node;

std::string braced(std::string_view tex) { return tex_argument(tex); }

std::string base_of(const std::string& tex) { return tex.empty() ? "{}" : is_tex_atom(tex) ? tex : braced(tex); }

// An element's properties (the children of its m:...Pr, each by its
// m:val) and its arguments (m:e, m:num, m:sub, ...) as TeX, in order.
struct Parts {
  std::map<std::string, std::string, std::less<>> properties;
  std::vector<std::pair<std::string, std::string>> arguments;

  bool has(std::string_view key) const { return properties.contains(key); }
  std::string property(std::string_view key, std::string_view fallback = {}) const {
    auto at = properties.find(key);
    return at == properties.end() ? std::string(fallback) : at->second;
  }
  // An on-off property: given without a value, it is on.
  bool on(std::string_view key) const {
    auto at = properties.find(key);
    if (at == properties.end()) return false;
    return at->second.empty() || at->second == "1" || at->second == "on" || at->second == "true";
  }
  std::string argument(std::string_view name) const {
    for (const auto& [n, tex] : arguments)
      if (n == name) return tex;
    return {};
  }
  std::vector<std::string> all(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, tex] : arguments)
      if (n == name) out.push_back(tex);
    return out;
  }
};

class OfficeMath {
 public:
  explicit OfficeMath(XmlStream& x) : x_(x) {}

  Formula formula() {
    Formula out;
    out.display = x_.name() == "oMathPara";
    if (!out.display) {
      out.tex = content();
      return out;
    }
    // A formula on its own may hold several, one line each.
    std::vector<std::string> lines;
    int depth = x_.enter();
    while (x_.next_within(depth)) {
      if (x_.node() != Node::Start) continue;
      if (x_.ns() == Ns::Math && x_.name() == "oMath") {
        std::string line = content();
        if (!line.empty()) lines.push_back(std::move(line));
      } else {
        x_.skip();
      }
    }
    if (lines.size() == 1) out.tex = std::move(lines.front());
    else if (!lines.empty()) out.tex = "\\begin{gathered} " + joined(lines, " \\\\ ") + " \\end{gathered}";
    return out;
  }

 private:
  static std::string joined(const std::vector<std::string>& items, std::string_view by) {
    std::string out;
    for (const std::string& item : items) {
      if (!out.empty()) out += by;
      out += item;
    }
    return out;
  }

  // The content of the current element, to its End, as TeX.
  std::string content() {
    Tex out;
    int depth = x_.enter();
    while (x_.next_within(depth))
      if (x_.node() == Node::Start) item(out);
    return out.take();
  }

  Parts parts() {
    Parts p;
    int depth = x_.enter();
    while (x_.next_within(depth)) {
      if (x_.node() != Node::Start) continue;
      std::string name(x_.name());
      if (x_.ns() != Ns::Math) {
        x_.skip();
      } else if (name.ends_with("Pr")) {
        properties(p);
      } else if (name == "mr") {
        // A matrix row: its cells.
        std::vector<std::string> cells;
        int row = x_.enter();
        while (x_.next_within(row))
          if (x_.node() == Node::Start) cells.push_back(x_.name() == "e" ? content() : (x_.skip(), std::string()));
        p.arguments.emplace_back(name, joined(cells, " & "));
      } else {
        // A function's name runs on into its base only: limits and scripts
        // are formulas of their own.
        bool keep = function_name_ && name == "e";
        bool was = function_name_;
        function_name_ = keep;
        p.arguments.emplace_back(name, content());
        function_name_ = was;
      }
    }
    return p;
  }

  void properties(Parts& p) {
    int depth = x_.enter();
    while (x_.next_within(depth)) {
      if (x_.node() != Node::Start) continue;
      p.properties.try_emplace(std::string(x_.name()), x_.attribute(Ns::Math, "val"));
      x_.skip();
    }
  }

  void item(Tex& out) {
    std::string_view n = x_.name();
    if (x_.ns() == Ns::Word) {
      if (n == "r") return word_run(out);
      if (n == "del" || n == "moveFrom" || n == "rPr" || n == "pPr") return x_.skip();
      out.add(content());  // insertions and other wrappers
      return;
    }
    if (x_.ns() != Ns::Math) return x_.skip();
    if (n == "r") return run(out);
    if (n.ends_with("Pr")) return x_.skip();
    if (n == "f") return fraction(out);
    if (n == "sSup" || n == "sSub" || n == "sSubSup" || n == "sPre") return scripts(n, out);
    if (n == "rad") return radical(out);
    if (n == "nary") return nary(out);
    if (n == "d") return delimited(out);
    if (n == "m") return matrix(out);
    if (n == "acc") return accent(out);
    if (n == "bar") return bar(out);
    if (n == "func") return function(out);
    if (n == "limLow" || n == "limUpp") return limit(n == "limLow", out);
    if (n == "groupChr") return group_character(out);
    if (n == "borderBox") {
      out.add("\\boxed").group(parts().argument("e"));
      return;
    }
    if (n == "phant") {
      Parts p = parts();
      if (p.has("show") && !p.on("show")) out.add("\\phantom").group(p.argument("e"));
      else out.add(p.argument("e"));
      return;
    }
    if (n == "eqArr") return equation_array(out);
    // m:box, m:e, a nested m:oMath and what Office Math may add: the content.
    out.add(content());
  }

  void run(Tex& out) {
    bool normal = false, aligned = false;
    std::string style, script, text;
    int depth = x_.enter();
    while (x_.next_within(depth)) {
      if (x_.node() != Node::Start) continue;
      if (x_.ns() == Ns::Math && x_.name() == "rPr") {
        Parts p;
        properties(p);
        normal = p.on("nor");
        aligned = p.on("aln");
        style = p.property("sty");
        script = p.property("scr");
      } else if (x_.name() == "t") {
        text += x_.element_text();
      } else {
        x_.skip();
      }
    }
    if (aligned && equation_array_) out.add("&");
    if (text.empty()) return;
    if (normal) {
      out.text(text);
      return;
    }
    if (function_name_) {
      out.add(tex_function(text));
      return;
    }
    Tex chars;
    if (equation_array_) {
      // In an equation array "&" marks where the lines align.
      size_t begin = 0;
      for (size_t amp; (amp = text.find('&', begin)) != std::string::npos; begin = amp + 1) {
        chars.math_chars(std::string_view(text).substr(begin, amp - begin)).add("&");
        aligns_ = true;
      }
      chars.math_chars(std::string_view(text).substr(begin));
    } else {
      chars.math_chars(text);
    }
    std::string_view command = script == "double-struck" ? "\\mathbb"
                               : script == "script"      ? "\\mathcal"
                               : script == "fraktur"     ? "\\mathfrak"
                               : script == "sans-serif"  ? "\\mathsf"
                               : script == "monospace"   ? "\\mathtt"
                               : style == "p"            ? "\\mathrm"
                               : style == "b"            ? "\\mathbf"
                               : style == "bi"           ? "\\boldsymbol"
                                                         : "";
    if (command.empty()) out.add(chars.str());
    else out.add(std::string(command)).group(chars.str());
  }

  // Ordinary text of the document inside a formula.
  void word_run(Tex& out) {
    std::string text;
    int depth = x_.enter();
    while (x_.next_within(depth)) {
      if (x_.node() != Node::Start) continue;
      if (x_.ns() == Ns::Word && x_.name() == "t") text += x_.element_text();
      else x_.skip();
    }
    out.text(text);
  }

  void fraction(Tex& out) {
    Parts p = parts();
    std::string num = p.argument("num"), den = p.argument("den");
    std::string type = p.property("type", "bar");
    if (type == "noBar") out.add("\\genfrac{}{}{0pt}{}").group(num).group(den);
    else if (type == "lin" || type == "skw") out.add(base_of(num)).add("/").add(base_of(den));
    else out.add("\\frac").group(num).group(den);
  }

  void scripts(std::string_view kind, Tex& out) {
    Parts p = parts();
    std::string sub = "_" + braced(p.argument("sub")), sup = "^" + braced(p.argument("sup"));
    std::string base = base_of(p.argument("e"));
    if (kind == "sPre") out.add("{}" + sub + sup + base);
    else if (kind == "sSub") out.add(base + sub);
    else if (kind == "sSup") out.add(base + sup);
    else out.add(base + sub + sup);
  }

  void radical(Tex& out) {
    Parts p = parts();
    std::string degree = p.argument("deg");
    if (degree.empty() || p.on("degHide")) out.add("\\sqrt");
    else out.add("\\sqrt[" + std::string(tex_unbraced(degree)) + "]");
    out.group(p.argument("e"));
  }

  void nary(Tex& out) {
    Parts p = parts();
    // Without a character the operator is an integral.
    Tex op;
    op.math_chars(p.has("chr") ? p.property("chr") : "∫");
    std::string tex = op.take();
    std::string location = p.property("limLoc");
    if (location == "undOvr") tex += "\\limits";
    else if (location == "subSup" && !tex.starts_with("\\i") && !tex.starts_with("\\oi")) tex += "\\nolimits";
    std::string sub = p.argument("sub"), sup = p.argument("sup");
    if (!p.on("subHide") && !sub.empty()) tex += "_" + braced(sub);
    if (!p.on("supHide") && !sup.empty()) tex += "^" + braced(sup);
    out.add(tex).add(p.argument("e"));
  }

  void delimited(Tex& out) {
    Parts p = parts();
    std::string open = p.has("begChr") ? p.property("begChr") : "(";
    std::string close = p.has("endChr") ? p.property("endChr") : ")";
    std::string separator = p.has("sepChr") ? p.property("sepChr") : "|";
    std::string between;
    if (separator == "|" || separator == "‖" || separator == "∣") {
      between = "\\middle" + tex_delimiter(separator == "∣" ? "|" : separator);
    } else {
      Tex sep;
      sep.math_chars(separator);
      between = sep.take();
    }
    out.add("\\left" + tex_delimiter(open));
    std::vector<std::string> items = p.all("e");
    for (size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out.add(between);
      out.add(items[i]);
    }
    out.add("\\right" + tex_delimiter(close));
  }

  void matrix(Tex& out) {
    Parts p = parts();
    out.add("\\begin{matrix} " + joined(p.all("mr"), " \\\\ ") + " \\end{matrix}");
  }

  void accent(Tex& out) {
    Parts p = parts();
    std::string base = p.argument("e");
    std::string mark = p.has("chr") ? p.property("chr") : "\u0302";
    std::string_view command = tex_accent(mark, true, !is_tex_atom(base));
    if (!command.empty()) {
      out.add(command).group(base);
      return;
    }
    Tex over;
    over.math_chars(mark);
    out.add("\\overset" + braced(over.str()) + braced(base));
  }

  void bar(Tex& out) {
    Parts p = parts();
    out.add(p.property("pos", "bot") == "top" ? "\\overline" : "\\underline").group(p.argument("e"));
  }

  void function(Tex& out) {
    Parts p;
    int depth = x_.enter();
    while (x_.next_within(depth)) {
      if (x_.node() != Node::Start) continue;
      if (x_.ns() == Ns::Math && x_.name() == "fName") {
        function_name_ = true;
        p.arguments.emplace_back("fName", content());
        function_name_ = false;
      } else if (x_.ns() == Ns::Math && x_.name() == "e") {
        p.arguments.emplace_back("e", content());
      } else {
        x_.skip();
      }
    }
    out.add(p.argument("fName")).add(p.argument("e"));
  }

  void limit(bool below, Tex& out) {
    Parts p = parts();
    std::string base = p.argument("e"), lim = p.argument("lim");
    if (is_tex_operator(base)) out.add(base + "\\limits" + (below ? "_" : "^") + braced(lim));
    else out.add((below ? "\\underset" : "\\overset") + braced(lim) + braced(base));
  }

  void group_character(Tex& out) {
    Parts p = parts();
    std::string mark = p.has("chr") ? p.property("chr") : "⏟";
    bool over = p.property("pos", "bot") == "top";
    std::string base = p.argument("e");
    std::string_view command = tex_accent(mark, over, true);
    if (command.empty()) command = tex_accent(mark, !over, true);
    if (command.ends_with("brace")) {
      out.add(command).group(base);
      return;
    }
    Tex chr;
    chr.math_chars(mark);
    out.add((over ? "\\overset" : "\\underset") + braced(chr.str()) + braced(base));
  }

  void equation_array(Tex& out) {
    bool was = equation_array_, aligned = aligns_;
    equation_array_ = true;
    aligns_ = false;
    Parts p = parts();
    std::string environment = aligns_ ? "aligned" : "gathered";
    equation_array_ = was;
    aligns_ = aligned;
    out.add("\\begin{" + environment + "} " + joined(p.all("e"), " \\\\ ") + " \\end{" + environment + "}");
  }

  XmlStream& x_;
  bool function_name_ = false;
  bool equation_array_ = false;
  bool aligns_ = false;
};

}  // namespace

Formula read_office_math(XmlStream& x) { return OfficeMath(x).formula(); }

}  // namespace quillnest::convert
