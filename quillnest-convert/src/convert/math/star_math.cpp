#include "convert/math/star_math.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "convert/math/tex.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace quillnest::convert {

namespace {

enum class Kind { Word, Number, Text, Named, Sign, Literal, End };

struct Token {
  Kind kind;
  std::string text;  // a word in lower case, as the language ignores case; a name as written
  std::string raw;   // as written
};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::vector<Token> tokens_of(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  auto sign = [&](size_t length) {
    out.push_back({Kind::Sign, std::string(s.substr(i, length)), std::string(s.substr(i, length))});
    i += length;
  };
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
    } else if (s.substr(i, 2) == "%%") {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '%') {
      size_t end = i + 1;
      while (end < s.size() && (is_letter(s[end]) || is_digit(s[end]))) ++end;
      std::string name(s.substr(i + 1, end - i - 1));
      out.push_back({Kind::Named, name, std::string(s.substr(i, end - i))});
      i = end;
    } else if (c == '"') {
      std::string text;
      size_t end = i + 1;
      for (; end < s.size() && s[end] != '"'; ++end) {
        if (s[end] == '\\' && end + 1 < s.size() && s[end + 1] == '"') ++end;
        text += s[end];
      }
      out.push_back({Kind::Text, text, text});
      i = std::min(end + 1, s.size());
    } else if (c == '\\' && i + 1 < s.size()) {
      size_t n = std::max<size_t>(1, text::utf8_sequence_length(s, i + 1));
      out.push_back({Kind::Literal, std::string(s.substr(i + 1, n)), std::string(s.substr(i, n + 1))});
      i += n + 1;
    } else if (is_digit(c) || (c == '.' && i + 1 < s.size() && is_digit(s[i + 1]))) {
      size_t end = i;
      while (end < s.size() && (is_digit(s[end]) || ((s[end] == '.' || s[end] == ',') && end + 1 < s.size() &&
                                                    is_digit(s[end + 1]))))
        ++end;
      out.push_back({Kind::Number, std::string(s.substr(i, end - i)), std::string(s.substr(i, end - i))});
      i = end;
    } else if (is_letter(c)) {
      size_t end = i;
      while (end < s.size() && (is_letter(s[end]) || is_digit(s[end]))) ++end;
      std::string word(s.substr(i, end - i));
      out.push_back({Kind::Word, text::lower_ascii(word), word});
      i = end;
    } else {
      std::string_view two = s.substr(i, 2);
      bool pair = two == "<<" || two == ">>" || two == "<=" || two == ">=" || two == "<>" || two == "+-" ||
                  two == "-+" || two == "->" || two == "##";
      if (s.substr(i, 3) == "<?>") i += 3;  // an empty placeholder
      else sign(pair ? 2 : std::max<size_t>(1, text::utf8_sequence_length(s, i)));
    }
  }
  out.push_back({Kind::End, "", ""});
  return out;
}

struct Entry {
  std::string_view key;
  std::string_view tex;
};

template <size_t N>
const Entry* find(const std::array<Entry, N>& table, std::string_view key) {
  for (const Entry& e : table)
    if (e.key == key) return &e;
  return nullptr;
}

constexpr std::array kRelations = std::to_array<Entry>({
    {"=", "="}, {"<>", "\\ne"}, {"neq", "\\ne"}, {"<", "<"}, {"lt", "<"}, {">", ">"}, {"gt", ">"},
    {"<=", "\\le"}, {"le", "\\le"}, {">=", "\\ge"}, {"ge", "\\ge"}, {"leslant", "\\leqslant"},
    {"geslant", "\\geqslant"}, {"<<", "\\ll"}, {"ll", "\\ll"}, {">>", "\\gg"}, {"gg", "\\gg"},
    {"approx", "\\approx"}, {"sim", "\\sim"}, {"simeq", "\\simeq"}, {"equiv", "\\equiv"}, {"prop", "\\propto"},
    {"parallel", "\\parallel"}, {"ortho", "\\perp"}, {"divides", "\\mid"}, {"ndivides", "\\nmid"},
    {"toward", "\\to"}, {"->", "\\to"}, {"dlarrow", "\\Leftarrow"}, {"dlrarrow", "\\Leftrightarrow"},
    {"drarrow", "\\Rightarrow"}, {"in", "\\in"}, {"notin", "\\notin"}, {"owns", "\\ni"}, {"subset", "\\subset"},
    {"subseteq", "\\subseteq"}, {"supset", "\\supset"}, {"supseteq", "\\supseteq"},
    {"nsubset", "\\not\\subset"}, {"nsubseteq", "\\nsubseteq"}, {"nsupset", "\\not\\supset"},
    {"nsupseteq", "\\nsupseteq"}, {"def", "\\overset{\\text{def}}{=}"}, {"prec", "\\prec"}, {"succ", "\\succ"},
    {"preccurlyeq", "\\preccurlyeq"}, {"succcurlyeq", "\\succcurlyeq"}, {"precsim", "\\precsim"},
    {"succsim", "\\succsim"}, {"nprec", "\\nprec"}, {"nsucc", "\\nsucc"},
});

constexpr std::array kSums = std::to_array<Entry>({
    {"+", "+"}, {"-", "-"}, {"+-", "\\pm"}, {"-+", "\\mp"}, {"or", "\\lor"}, {"oplus", "\\oplus"},
    {"ominus", "\\ominus"}, {"union", "\\cup"},
});

constexpr std::array kProducts = std::to_array<Entry>({
    {"*", "*"}, {"times", "\\times"}, {"cdot", "\\cdot"}, {"div", "\\div"}, {"/", "/"}, {"and", "\\land"},
    {"&", "\\land"}, {"intersection", "\\cap"}, {"setminus", "\\setminus"}, {"bslash", "\\backslash"},
    {"otimes", "\\otimes"}, {"odot", "\\odot"}, {"odivide", "\\oslash"}, {"circ", "\\circ"},
    // Written by the structure they build.
    {"over", ""}, {"wideslash", ""}, {"widebslash", ""}, {"overbrace", ""}, {"underbrace", ""},
});

constexpr std::array kUnary = std::to_array<Entry>({
    {"+", "+"}, {"-", "-"}, {"+-", "\\pm"}, {"-+", "\\mp"}, {"neg", "\\neg"},
});

// Operators whose limits ("from", "to") go below and above them, or beside
// them for the integrals.
constexpr std::array kOperators = std::to_array<Entry>({
    {"sum", "\\sum\\limits"}, {"prod", "\\prod\\limits"}, {"coprod", "\\coprod\\limits"}, {"int", "\\int"},
    {"iint", "\\iint"}, {"iiint", "\\iiint"}, {"lint", "\\oint"}, {"llint", "\\oiint"}, {"lllint", "\\oiiint"},
    {"lim", "\\lim\\limits"}, {"liminf", "\\liminf\\limits"}, {"limsup", "\\limsup\\limits"},
});

constexpr std::array kFunctions = std::to_array<std::string_view>({
    "sin", "cos", "tan", "cot", "sinh", "cosh", "tanh", "coth", "arcsin", "arccos", "arctan", "arccot",
    "arsinh", "arcosh", "artanh", "arcoth", "ln", "log", "exp",
});

constexpr std::array kAttributes = std::to_array<Entry>({
    {"acute", "\\acute"}, {"grave", "\\grave"}, {"breve", "\\breve"}, {"circle", "\\mathring"}, {"dot", "\\dot"},
    {"ddot", "\\ddot"}, {"dddot", "\\dddot"}, {"bar", "\\bar"}, {"vec", "\\vec"}, {"tilde", "\\tilde"},
    {"hat", "\\hat"}, {"check", "\\check"}, {"widevec", "\\overrightarrow"}, {"widetilde", "\\widetilde"},
    {"widehat", "\\widehat"}, {"overline", "\\overline"}, {"underline", "\\underline"},
    {"overstrike", "\\cancel"}, {"phantom", "\\phantom"}, {"bold", "\\boldsymbol"}, {"ital", "\\mathit"},
    {"italic", "\\mathit"}, {"nbold", ""}, {"nitalic", "\\mathrm"},
});

constexpr std::array kSymbols = std::to_array<Entry>({
    {"infinity", "\\infty"}, {"infty", "\\infty"}, {"partial", "\\partial"}, {"nabla", "\\nabla"},
    {"exists", "\\exists"}, {"notexists", "\\nexists"}, {"forall", "\\forall"}, {"hbar", "\\hbar"},
    {"re", "\\Re"}, {"im", "\\Im"}, {"wp", "\\wp"}, {"aleph", "\\aleph"}, {"emptyset", "\\emptyset"},
    {"dotsaxis", "\\cdots"}, {"dotsax", "\\cdots"}, {"dotslow", "\\ldots"}, {"dotsvert", "\\vdots"},
    {"dotsdown", "\\ddots"}, {"setn", "\\mathbb{N}"}, {"setz", "\\mathbb{Z}"}, {"setq", "\\mathbb{Q}"},
    {"setr", "\\mathbb{R}"}, {"setc", "\\mathbb{C}"}, {"leftarrow", "\\leftarrow"},
    {"rightarrow", "\\rightarrow"}, {"uparrow", "\\uparrow"}, {"downarrow", "\\downarrow"},
    {"backepsilon", "\\backepsilon"}, {"none", ""},
});

// Opening brackets and what they show; the closing ones.
constexpr std::array kOpening = std::to_array<Entry>({
    {"(", "("}, {"[", "["}, {"lbrace", "\\{"}, {"langle", "\\langle"}, {"lceil", "\\lceil"},
    {"lfloor", "\\lfloor"}, {"lline", "|"}, {"ldline", "\\Vert"}, {"ldbracket", "\\llbracket"},
});

constexpr std::array kClosing = std::to_array<Entry>({
    {")", ")"}, {"]", "]"}, {"rbrace", "\\}"}, {"rangle", "\\rangle"}, {"rceil", "\\rceil"},
    {"rfloor", "\\rfloor"}, {"rline", "|"}, {"rdline", "\\Vert"}, {"rdbracket", "\\rrbracket"},
});

constexpr std::array kGreek = std::to_array<std::string_view>({
    "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa", "lambda", "mu", "nu",
    "xi", "omicron", "pi", "rho", "sigma", "tau", "upsilon", "phi", "chi", "psi", "omega", "varepsilon",
    "vartheta", "varpi", "varrho", "varsigma", "varphi",
});

constexpr std::array kFonts = std::to_array<Entry>({{"sans", "\\mathsf"}, {"serif", "\\mathrm"}, {"fixed", "\\mathtt"}});

// A nesting this deep is no formula a person wrote.
constexpr int kMaxNesting = 200;

struct TooDeep {};

class Parser {
 public:
  explicit Parser(std::string_view source) : tokens_(tokens_of(source)) {}

  std::string formula() {
    std::vector<std::string> lines;
    std::string line;
    for (;;) {
      line += expression();
      const Token& t = peek();
      if (t.kind == Kind::End) break;
      if (is_word("newline")) {
        lines.push_back(std::move(line));
        line.clear();
      } else {
        // A closing bracket or separator with nothing open: its character.
        Tex stray;
        closing_or_char(stray);
        line += stray.take();
        continue;
      }
      ++at_;
    }
    lines.push_back(std::move(line));
    std::erase_if(lines, [](const std::string& l) { return l.empty(); });
    if (lines.size() == 1) return lines.front();
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : " \\\\ ") + l;
    return lines.empty() ? std::string() : "\\begin{gathered} " + out + " \\end{gathered}";
  }

 private:
  const Token& peek(size_t ahead = 0) const { return tokens_[std::min(at_ + ahead, tokens_.size() - 1)]; }
  const Token& take() {
    const Token& t = peek();
    if (at_ < tokens_.size() - 1) ++at_;
    return t;
  }
  bool is_word(std::string_view w, size_t ahead = 0) const {
    const Token& t = peek(ahead);
    return t.kind == Kind::Word && t.text == w;
  }
  bool is_sign(std::string_view s) const { return peek().kind == Kind::Sign && peek().text == s; }
  // A word or a sign: the key of the tables.
  std::string_view key(size_t ahead = 0) const {
    const Token& t = peek(ahead);
    return t.kind == Kind::Word || t.kind == Kind::Sign ? std::string_view(t.text) : std::string_view();
  }

  bool at_stop() const {
    const Token& t = peek();
    if (t.kind == Kind::End) return true;
    std::string_view k = key();
    return k == "}" || k == "#" || k == "##" || k == "right" || k == "newline" || find(kClosing, k);
  }

  struct Nested {
    explicit Nested(int& depth) : depth_(depth) {
      if (++depth_ > kMaxNesting) throw TooDeep{};
    }
    ~Nested() { --depth_; }
    int& depth_;
  };

  std::string expression() {
    Nested nested(depth_);
    Tex out;
    while (!at_stop()) out.add(relation());
    return out.take();
  }

  std::string relation() {
    Tex out;
    out.add(sum());
    while (const Entry* op = find(kRelations, key())) {
      take();
      out.add(op->tex).add(sum());
    }
    return out.take();
  }

  std::string sum() {
    Tex out;
    if (const Entry* op = find(kUnary, key())) {
      take();
      out.add(op->tex);
    }
    out.add(product());
    while (const Entry* op = find(kSums, key())) {
      take();
      out.add(op->tex).add(product());
    }
    return out.take();
  }

  std::string product() {
    std::string left = power();
    while (const Entry* op = find(kProducts, key())) {
      std::string_view name = op->key;
      take();
      std::string right = power();
      Tex out;
      if (name == "over") out.add("\\frac").group(left).group(right);
      else if (name == "wideslash") out.group(left).add("/").group(right);
      else if (name == "widebslash") out.group(left).add("\\backslash").group(right);
      else if (name == "overbrace") out.add("\\overbrace").group(left).add("^").group(right);
      else if (name == "underbrace") out.add("\\underbrace").group(left).add("_").group(right);
      else out.add(left).add(op->tex).add(right);
      left = out.take();
    }
    return left;
  }

  static std::string braced(std::string_view tex) { return tex_argument(tex); }

  std::string power() {
    std::string base = term();
    std::string right, left, above, below;
    for (;;) {
      std::string_view k = key();
      if (k == "^" || k == "sup" || k == "rsup") {
        take();
        right += "^" + braced(term());
      } else if (k == "_" || k == "sub" || k == "rsub") {
        take();
        right += "_" + braced(term());
      } else if (k == "lsup" || k == "lsub") {
        take();
        left += (k == "lsup" ? "^" : "_") + braced(term());
      } else if (k == "csup" || k == "csub") {
        bool up = k == "csup";
        take();
        (up ? above : below) = term();
      } else {
        break;
      }
    }
    if (!below.empty()) base = "\\underset" + braced(below) + braced(base);
    if (!above.empty()) base = "\\overset" + braced(above) + braced(base);
    if (right.empty() && left.empty()) return base;
    std::string out = left.empty() ? "" : "{}" + left;
    return out + (base.empty() ? "{}" : is_tex_atom(base) ? base : braced(base)) + right;
  }

  // The bracket a closing word or sign shows, consumed; else the next
  // token's own character.
  void closing_or_char(Tex& out) {
    if (const Entry* close = find(kClosing, key())) {
      take();
      out.add(close->tex);
      return;
    }
    const Token& t = take();
    out.math_chars(t.raw);
  }

  // After "left" or "right": the bracket, "none" for none.
  std::string fence() {
    std::string_view k = key();
    const Token& t = peek();
    if (k == "none") {
      take();
      return ".";
    }
    if (const Entry* e = find(kOpening, k)) {
      take();
      return std::string(e->tex);
    }
    if (const Entry* e = find(kClosing, k)) {
      take();
      return std::string(e->tex);
    }
    if (t.kind == Kind::Sign || t.kind == Kind::Literal) {
      take();
      return tex_delimiter(t.text);
    }
    return ".";
  }

  // "{ a # b ## c # d }": the rows of cells, "##" ending a row, or every
  // "#" when `stack`.
  std::string grid(bool stack) {
    if (!is_sign("{")) return term();
    take();
    std::string out, row;
    for (;;) {
      row += expression();
      std::string_view k = key();
      if (k == "#") {
        take();
        row += stack ? " \\\\ " : " & ";
      } else if (k == "##") {
        take();
        out += row + " \\\\ ";
        row.clear();
      } else {
        if (k == "}") take();
        else if (peek().kind != Kind::End) {
          Tex stray;
          closing_or_char(stray);
          row += stray.take();
          continue;
        }
        break;
      }
    }
    return "\\begin{matrix} " + out + row + " \\end{matrix}";
  }

  std::string term() {
    Nested nested(depth_);
    if (at_stop()) return {};
    const Token& t = peek();
    Tex out;
    switch (t.kind) {
      case Kind::Number: out.add(take().text); return out.take();
      case Kind::Text: out.text(take().text); return out.take();
      case Kind::Literal: out.math_chars(take().text); return out.take();
      case Kind::Named: return named(take());
      case Kind::End: return {};
      default: break;
    }
    std::string_view k = key();
    if (k == "{") {
      take();
      std::string inner = expression();
      if (is_sign("}")) take();
      return braced(inner);
    }
    if (const Entry* open = find(kOpening, k)) {
      take();
      std::string inner = expression();
      out.add(open->tex).add(inner);
      if (find(kClosing, key())) closing_or_char(out);
      return out.take();
    }
    if (k == "left") {
      take();
      std::string open = fence();
      std::string inner = expression();
      std::string close = ".";
      if (is_word("right")) {
        take();
        close = fence();
      }
      return "\\left" + open + " " + inner + " \\right" + close;
    }
    if (k == "abs") {
      take();
      return "\\left|" + std::string(tex_unbraced(term())) + "\\right|";
    }
    if (k == "sqrt") {
      take();
      out.add("\\sqrt").group(term());
      return out.take();
    }
    if (k == "nroot") {
      take();
      std::string index(tex_unbraced(term()));
      out.add("\\sqrt[" + index + "]").group(term());
      return out.take();
    }
    if (k == "fact") {
      take();
      return power_base(term()) + "!";
    }
    if (k == "binom") {
      take();
      std::string upper = term();
      out.add("\\genfrac{}{}{0pt}{}").group(upper).group(term());
      return out.take();
    }
    if (k == "matrix" || k == "stack") {
      bool stack = k == "stack";
      take();
      return grid(stack);
    }
    if (const Entry* op = find(kOperators, k)) {
      take();
      return limits(std::string(op->tex));
    }
    if (k == "oper") {
      take();
      const Token& name = take();
      return limits(name.kind == Kind::Word ? tex_function(name.raw) : Tex().math_chars(name.raw).take());
    }
    if (k == "func") {
      take();
      const Token& name = take();
      return tex_function(name.raw);
    }
    if (t.kind == Kind::Word && std::find(kFunctions.begin(), kFunctions.end(), k) != kFunctions.end()) {
      take();
      return tex_function(k);
    }
    if (const Entry* a = find(kAttributes, k)) {
      take();
      std::string body = term();
      if (a->tex.empty()) return body;
      out.add(a->tex).group(body);
      return out.take();
    }
    if (k == "font") {
      take();
      const Entry* font = find(kFonts, key());
      take();
      std::string body = term();
      if (!font) return body;
      out.add(font->tex).group(body);
      return out.take();
    }
    if (k == "color" || k == "size") {
      take();
      // The colour's name, or the size: a number with its sign or factor.
      if (k == "size" && (key() == "+" || key() == "-" || key() == "*" || key() == "/")) take();
      take();
      return term();
    }
    if (k == "nospace") {
      take();
      return term();
    }
    if (const Entry* s = find(kSymbols, k); s && t.kind == Kind::Word) {
      take();
      return std::string(s->tex);
    }
    if (k == "~") {
      take();
      return "\\ ";
    }
    if (k == "`") {
      take();
      return "\\,";
    }
    if (k == "from" || k == "to" || k == "mline") {
      take();  // only meaningful after an operator or between fences
      return k == "mline" ? "\\middle|" : std::string();
    }
    if (t.kind == Kind::Word) {
      // A variable's name.
      out.math_chars(take().raw);
      return out.take();
    }
    // Signs that are no operator here: "!", ",", ":", a relation with
    // nothing before it.
    const Token& sign = take();
    if (const Entry* r = find(kRelations, sign.text)) return std::string(r->tex);
    if (const Entry* p = find(kProducts, sign.text); p && !p->tex.empty()) return std::string(p->tex);
    out.math_chars(sign.raw);
    return out.take();
  }

  static std::string power_base(const std::string& tex) { return is_tex_atom(tex) ? tex : braced(tex); }

  // An operator's limits and the operand after them.
  std::string limits(std::string op) {
    if (is_word("from")) {
      take();
      op += "_" + braced(power());
    }
    if (is_word("to")) {
      take();
      op += "^" + braced(power());
    }
    Tex out;
    out.add(op).add(power());
    return out.take();
  }

  std::string named(const Token& t) {
    std::string name = t.text;
    // "%iomega": the letter in italics, as Greek letters are in TeX.
    bool italic = name.size() > 1 && name.front() == 'i' &&
                  std::find(kGreek.begin(), kGreek.end(), text::lower_ascii(name.substr(1))) != kGreek.end();
    if (italic) name = name.substr(1);
    std::string lower = text::lower_ascii(name);
    if (std::find(kGreek.begin(), kGreek.end(), lower) != kGreek.end()) {
      if (name == lower) return "\\" + name;
      // Capitals: "%GAMMA" is "\Gamma".
      std::string capital = lower;
      capital.front() = static_cast<char>(capital.front() - 'a' + 'A');
      return (italic ? "\\var" : "\\") + capital;
    }
    return Tex().text(t.raw).take();
  }

  std::vector<Token> tokens_;
  size_t at_ = 0;
  int depth_ = 0;
};

}  // namespace

std::string star_math_to_tex(std::string_view source) {
  try {
    return Parser(source).formula();
  } catch (const TooDeep&) {
    return Tex().text(source).take();
  }
}

}  // namespace quillnest::convert
