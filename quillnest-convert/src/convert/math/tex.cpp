#include "convert/math/tex.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "text/utf8.hpp"

namespace quillnest::convert {

namespace {

struct Symbol {
  std::string_view utf8;
  std::string_view tex;
};

// Characters of formulas and the typesetter's commands for them. An empty
// command drops the character: invisible operators, which only say how the
// characters around them belong together.
constexpr std::array kSymbols = std::to_array<Symbol>({
    // Greek
    {"α", "\\alpha"}, {"β", "\\beta"}, {"γ", "\\gamma"}, {"δ", "\\delta"}, {"ε", "\\varepsilon"},
    {"ϵ", "\\epsilon"}, {"ζ", "\\zeta"}, {"η", "\\eta"}, {"θ", "\\theta"}, {"ϑ", "\\vartheta"}, {"ι", "\\iota"},
    {"κ", "\\kappa"}, {"λ", "\\lambda"}, {"μ", "\\mu"}, {"µ", "\\mu"}, {"ν", "\\nu"}, {"ξ", "\\xi"}, {"ο", "o"},
    {"π", "\\pi"}, {"ϖ", "\\varpi"}, {"ρ", "\\rho"}, {"ϱ", "\\varrho"}, {"σ", "\\sigma"}, {"ς", "\\varsigma"},
    {"τ", "\\tau"}, {"υ", "\\upsilon"}, {"φ", "\\varphi"}, {"ϕ", "\\phi"}, {"χ", "\\chi"}, {"ψ", "\\psi"},
    {"ω", "\\omega"}, {"Α", "\\Alpha"}, {"Β", "\\Beta"}, {"Γ", "\\Gamma"}, {"Δ", "\\Delta"}, {"Ε", "\\Epsilon"},
    {"Ζ", "\\Zeta"}, {"Η", "\\Eta"}, {"Θ", "\\Theta"}, {"Ι", "\\Iota"}, {"Κ", "\\Kappa"}, {"Λ", "\\Lambda"},
    {"Μ", "\\Mu"}, {"Ν", "\\Nu"}, {"Ξ", "\\Xi"}, {"Ο", "\\Omicron"}, {"Π", "\\Pi"}, {"Ρ", "\\Rho"},
    {"Σ", "\\Sigma"}, {"Τ", "\\Tau"}, {"Υ", "\\Upsilon"}, {"Φ", "\\Phi"}, {"Χ", "\\Chi"}, {"Ψ", "\\Psi"},
    {"Ω", "\\Omega"}, {"\u2126", "\\Omega"},
    // Operators
    {"±", "\\pm"}, {"∓", "\\mp"}, {"×", "\\times"}, {"÷", "\\div"}, {"·", "\\cdot"}, {"⋅", "\\cdot"},
    {"∙", "\\bullet"}, {"•", "\\bullet"}, {"∘", "\\circ"}, {"∗", "\\ast"}, {"⋆", "\\star"}, {"−", "-"},
    {"‐", "-"}, {"–", "-"}, {"⊕", "\\oplus"}, {"⊖", "\\ominus"}, {"⊗", "\\otimes"}, {"⊘", "\\oslash"},
    {"⊙", "\\odot"}, {"∖", "\\setminus"}, {"∪", "\\cup"}, {"∩", "\\cap"}, {"∧", "\\wedge"}, {"∨", "\\vee"},
    {"¬", "\\neg"}, {"†", "\\dagger"}, {"‡", "\\ddagger"}, {"⋄", "\\diamond"}, {"⊎", "\\uplus"},
    // Relations
    {"≤", "\\le"}, {"≥", "\\ge"}, {"≦", "\\leqq"}, {"≧", "\\geqq"}, {"⩽", "\\leqslant"}, {"⩾", "\\geqslant"},
    {"≠", "\\ne"}, {"≈", "\\approx"}, {"≡", "\\equiv"}, {"≢", "\\not\\equiv"}, {"∼", "\\sim"},
    {"≃", "\\simeq"}, {"≅", "\\cong"}, {"∝", "\\propto"}, {"∥", "\\parallel"}, {"∦", "\\nparallel"},
    {"⊥", "\\perp"}, {"∣", "\\mid"}, {"∤", "\\nmid"}, {"≪", "\\ll"}, {"≫", "\\gg"}, {"≺", "\\prec"},
    {"≻", "\\succ"}, {"≼", "\\preccurlyeq"}, {"≽", "\\succcurlyeq"}, {"⪯", "\\preceq"}, {"⪰", "\\succeq"},
    {"≾", "\\precsim"}, {"≿", "\\succsim"}, {"⊀", "\\nprec"}, {"⊁", "\\nsucc"}, {"∈", "\\in"},
    {"∉", "\\notin"}, {"∋", "\\ni"}, {"⊂", "\\subset"}, {"⊃", "\\supset"}, {"⊆", "\\subseteq"},
    {"⊇", "\\supseteq"}, {"⊄", "\\not\\subset"}, {"⊅", "\\not\\supset"}, {"⊈", "\\nsubseteq"},
    {"⊉", "\\nsupseteq"}, {"⊢", "\\vdash"}, {"⊨", "\\models"}, {"≐", "\\doteq"}, {"≜", "\\triangleq"},
    {"≝", "\\overset{\\text{def}}{=}"}, {"∵", "\\because"}, {"∴", "\\therefore"}, {"⊲", "\\lhd"},
    {"⊳", "\\rhd"}, {"⊶", "\\multimap"},
    // Arrows
    {"→", "\\to"}, {"←", "\\gets"}, {"↔", "\\leftrightarrow"}, {"⇒", "\\Rightarrow"}, {"⇐", "\\Leftarrow"},
    {"⇔", "\\Leftrightarrow"}, {"↦", "\\mapsto"}, {"↑", "\\uparrow"}, {"↓", "\\downarrow"},
    {"↕", "\\updownarrow"}, {"⇑", "\\Uparrow"}, {"⇓", "\\Downarrow"}, {"⟶", "\\longrightarrow"},
    {"⟵", "\\longleftarrow"}, {"⟷", "\\longleftrightarrow"}, {"⟹", "\\Longrightarrow"}, {"⟸", "\\Longleftarrow"},
    {"⟺", "\\Longleftrightarrow"}, {"↗", "\\nearrow"}, {"↘", "\\searrow"}, {"↙", "\\swarrow"},
    {"↖", "\\nwarrow"}, {"⇌", "\\rightleftharpoons"}, {"⇀", "\\rightharpoonup"}, {"↪", "\\hookrightarrow"},
    // Large operators
    {"∑", "\\sum"}, {"∏", "\\prod"}, {"∐", "\\coprod"}, {"∫", "\\int"}, {"∬", "\\iint"}, {"∭", "\\iiint"},
    {"∮", "\\oint"}, {"∯", "\\oiint"}, {"∰", "\\oiiint"}, {"⋃", "\\bigcup"}, {"⋂", "\\bigcap"},
    {"⋁", "\\bigvee"}, {"⋀", "\\bigwedge"}, {"⨁", "\\bigoplus"}, {"⨂", "\\bigotimes"}, {"⨀", "\\bigodot"},
    {"⨄", "\\biguplus"},
    // Letter-like symbols
    {"∀", "\\forall"}, {"∃", "\\exists"}, {"∄", "\\nexists"}, {"∅", "\\emptyset"}, {"∂", "\\partial"},
    {"∇", "\\nabla"}, {"∞", "\\infty"}, {"ℏ", "\\hbar"}, {"ℓ", "\\ell"}, {"ℜ", "\\Re"}, {"ℑ", "\\Im"},
    {"℘", "\\wp"}, {"ℵ", "\\aleph"}, {"ℕ", "\\mathbb{N}"}, {"ℤ", "\\mathbb{Z}"},
    {"ℚ", "\\mathbb{Q}"}, {"ℝ", "\\mathbb{R}"}, {"ℂ", "\\mathbb{C}"}, {"ℙ", "\\mathbb{P}"}, {"∠", "\\angle"},
    {"°", "\\degree"}, {"′", "'"}, {"″", "''"}, {"‴", "'''"}, {"√", "\\surd"}, {"⊤", "\\top"},
    {"△", "\\triangle"}, {"□", "\\square"}, {"✓", "\\checkmark"}, {"…", "\\ldots"}, {"⋯", "\\cdots"},
    {"⋮", "\\vdots"}, {"⋱", "\\ddots"},
    // Delimiters
    {"⟨", "\\langle"}, {"⟩", "\\rangle"}, {"〈", "\\langle"}, {"〉", "\\rangle"}, {"⌊", "\\lfloor"},
    {"⌋", "\\rfloor"}, {"⌈", "\\lceil"}, {"⌉", "\\rceil"}, {"‖", "\\Vert"}, {"⟦", "\\llbracket"},
    {"⟧", "\\rrbracket"},
    // Spaces and invisible operators
    {"\u00A0", "~"}, {"\u2002", "\\ "}, {"\u2003", "\\quad"}, {"\u2005", "\\;"}, {"\u2009", "\\,"},
    {"\u200A", "\\,"}, {"\u205F", "\\:"}, {"\u200B", ""}, {"\u2061", ""}, {"\u2062", ""}, {"\u2063", ""},
    {"\u2064", ""}, {"\uFEFF", ""},
});

const std::vector<Symbol>& sorted_symbols() {
  static const std::vector<Symbol> sorted = [] {
    std::vector<Symbol> out(kSymbols.begin(), kSymbols.end());
    std::stable_sort(out.begin(), out.end(), [](const Symbol& a, const Symbol& b) { return a.utf8 < b.utf8; });
    return out;
  }();
  return sorted;
}

// Looked up: found, with its command (perhaps empty), or not.
const Symbol* find_symbol(std::string_view utf8) {
  const std::vector<Symbol>& table = sorted_symbols();
  auto at = std::lower_bound(table.begin(), table.end(), utf8,
                             [](const Symbol& s, std::string_view key) { return s.utf8 < key; });
  return at != table.end() && at->utf8 == utf8 ? &*at : nullptr;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether `tex` ends in a control word ("\alpha"), which a letter after it
// would lengthen.
bool ends_in_control_word(std::string_view tex) {
  size_t i = tex.size();
  while (i > 0 && is_letter(tex[i - 1])) --i;
  if (i == tex.size() || i == 0 || tex[i - 1] != '\\') return false;
  size_t slashes = 0;
  for (size_t j = i; j > 0 && tex[j - 1] == '\\'; --j) ++slashes;
  return slashes % 2 == 1;
}

// The ASCII characters math gives a meaning of their own.
std::string_view ascii_math(char c) {
  switch (c) {
    case '#': return "\\#";
    case '$': return "{\\char36}";
    case '%': return "\\%";
    case '&': return "\\&";
    case '_': return "\\_";
    case '{': return "\\{";
    case '}': return "\\}";
    case '~': return "\\sim";
    case '^': return "{\\char94}";
    case '\\': return "\\backslash";
    default: return {};
  }
}

std::string_view ascii_text(char c) {
  switch (c) {
    case '#': return "\\#";
    case '$': return "{\\textdollar}";
    case '%': return "\\%";
    case '&': return "\\&";
    case '_': return "\\_";
    case '{': return "\\{";
    case '}': return "\\}";
    case '~': return "{\\textasciitilde}";
    case '^': return "{\\textasciicircum}";
    case '\\': return "{\\textbackslash}";
    default: return {};
  }
}

size_t char_length(std::string_view s, size_t at) { return std::max<size_t>(1, text::utf8_sequence_length(s, at)); }

constexpr auto kFunctions = std::to_array<std::string_view>({
    "arccos", "arcsin", "arctan", "arg", "cos", "cosh", "cot", "coth", "csc", "deg", "det", "dim", "exp",
    "gcd", "hom", "inf", "ker", "lg", "lim", "liminf", "limsup", "ln", "log", "max", "min", "Pr", "sec",
    "sin", "sinh", "sup", "tan", "tanh", "sh", "ch", "th", "tg", "ctg",
});

constexpr auto kOperators = std::to_array<std::string_view>({
    "\\sum", "\\prod", "\\coprod", "\\int", "\\iint", "\\iiint", "\\oint", "\\oiint", "\\oiiint", "\\bigcup",
    "\\bigcap", "\\bigvee", "\\bigwedge", "\\bigoplus", "\\bigotimes", "\\bigodot", "\\biguplus", "\\lim",
    "\\liminf", "\\limsup", "\\max", "\\min", "\\sup", "\\inf", "\\det", "\\gcd", "\\Pr", "\\arg",
});

struct Accent {
  std::string_view utf8;
  std::string_view narrow;  // over one character
  std::string_view wide;    // over more
};

constexpr std::array kOverAccents = std::to_array<Accent>({
    {"^", "\\hat", "\\widehat"},       {"ˆ", "\\hat", "\\widehat"},       {"\u0302", "\\hat", "\\widehat"},
    {"~", "\\tilde", "\\widetilde"},   {"˜", "\\tilde", "\\widetilde"},   {"\u0303", "\\tilde", "\\widetilde"},
    {"¯", "\\bar", "\\overline"},      {"\u0304", "\\bar", "\\overline"}, {"‾", "\\overline", "\\overline"},
    {"\u0305", "\\overline", "\\overline"}, {"_", "\\overline", "\\overline"},
    {"→", "\\vec", "\\overrightarrow"}, {"\u20D7", "\\vec", "\\overrightarrow"},
    {"←", "\\overleftarrow", "\\overleftarrow"}, {"\u20D6", "\\overleftarrow", "\\overleftarrow"},
    {"↔", "\\overleftrightarrow", "\\overleftrightarrow"}, {"\u20E1", "\\overleftrightarrow", "\\overleftrightarrow"},
    {"˙", "\\dot", "\\dot"},           {"\u0307", "\\dot", "\\dot"},      {"¨", "\\ddot", "\\ddot"},
    {"\u0308", "\\ddot", "\\ddot"},    {"\u20DB", "\\dddot", "\\dddot"},  {"´", "\\acute", "\\acute"},
    {"\u0301", "\\acute", "\\acute"},  {"`", "\\grave", "\\grave"},       {"\u0300", "\\grave", "\\grave"},
    {"ˇ", "\\check", "\\check"},       {"\u030C", "\\check", "\\check"},  {"˘", "\\breve", "\\breve"},
    {"\u0306", "\\breve", "\\breve"},  {"˚", "\\mathring", "\\mathring"}, {"\u030A", "\\mathring", "\\mathring"},
    {"⏞", "\\overbrace", "\\overbrace"}, {"︷", "\\overbrace", "\\overbrace"},
});

constexpr std::array kUnderAccents = std::to_array<Accent>({
    {"_", "\\underline", "\\underline"},      {"‾", "\\underline", "\\underline"},
    {"¯", "\\underline", "\\underline"},      {"\u0332", "\\underline", "\\underline"},
    {"⏟", "\\underbrace", "\\underbrace"},    {"︸", "\\underbrace", "\\underbrace"},
});

template <size_t N>
const Accent* find_accent(const std::array<Accent, N>& table, std::string_view c) {
  for (const Accent& a : table)
    if (a.utf8 == c) return &a;
  return nullptr;
}

}  // namespace

Tex& Tex::add(std::string_view tex) {
  if (tex.empty()) return *this;
  if (is_letter(tex.front()) && ends_in_control_word(out_)) out_ += ' ';
  out_ += tex;
  return *this;
}

Tex& Tex::math_chars(std::string_view utf8) {
  std::string unknown;
  auto flush = [&] {
    if (!unknown.empty()) text(unknown);
    unknown.clear();
  };
  for (size_t i = 0; i < utf8.size();) {
    size_t n = char_length(utf8, i);
    std::string_view c = utf8.substr(i, n);
    i += n;
    if (n == 1) {
      char a = c.front();
      if (a == ' ' || a == '\t' || a == '\n' || a == '\r') continue;
      flush();
      std::string_view named = ascii_math(a);
      add(named.empty() ? c : named);
      continue;
    }
    if (const Symbol* s = find_symbol(c)) {
      flush();
      add(s->tex);
    } else {
      unknown += c;
    }
  }
  flush();
  return *this;
}

Tex& Tex::text(std::string_view utf8) {
  std::string body;
  for (size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    std::string_view named = ascii_text(c);
    if (!named.empty()) body += named;
    else if (c == '\n' || c == '\r' || c == '\t') body += ' ';
    else body += c;
  }
  if (body.empty()) return *this;
  return add("\\text{" + body + "}");
}

Tex& Tex::group(std::string_view tex) { return add(tex_argument(tex)); }

std::string tex_argument(std::string_view tex) {
  if (tex.size() >= 2 && tex.front() == '{' && is_tex_atom(tex)) return std::string(tex);
  return "{" + std::string(tex) + "}";
}

std::string_view tex_unbraced(std::string_view tex) {
  if (tex.size() >= 2 && tex.front() == '{' && is_tex_atom(tex)) return tex.substr(1, tex.size() - 2);
  return tex;
}

std::string_view tex_symbol(std::string_view utf8_char) {
  if (utf8_char.size() == 1) return ascii_math(utf8_char.front());
  const Symbol* s = find_symbol(utf8_char);
  return s ? s->tex : std::string_view();
}

std::string_view tex_accent(std::string_view utf8_char, bool over, bool wide) {
  const Accent* a = over ? find_accent(kOverAccents, utf8_char) : find_accent(kUnderAccents, utf8_char);
  return !a ? std::string_view() : wide ? a->wide : a->narrow;
}

std::string tex_delimiter(std::string_view c) {
  while (!c.empty() && c.front() == ' ') c.remove_prefix(1);
  while (!c.empty() && c.back() == ' ') c.remove_suffix(1);
  if (c.empty()) return ".";
  if (c == "{") return "\\{";
  if (c == "}") return "\\}";
  if (c == "(" || c == ")" || c == "[" || c == "]" || c == "|" || c == "/") return std::string(c);
  std::string_view named = tex_symbol(c);
  for (std::string_view grows : {"\\Vert", "\\langle", "\\rangle", "\\lfloor", "\\rfloor", "\\lceil", "\\rceil",
                                 "\\llbracket", "\\rrbracket"})
    if (named == grows) return std::string(named);
  return ".";
}

bool is_tex_atom(std::string_view tex) {
  if (tex.empty()) return false;
  if (tex.front() == '\\') {
    if (tex.size() == 2) return true;
    size_t i = 1;
    while (i < tex.size() && is_letter(tex[i])) ++i;
    return i == tex.size() && i > 1;
  }
  if (tex.front() == '{' && tex.back() == '}') {
    int depth = 0;
    for (size_t i = 0; i < tex.size(); ++i) {
      if (tex[i] == '\\') {
        ++i;
        continue;
      }
      if (tex[i] == '{') ++depth;
      if (tex[i] == '}' && --depth == 0) return i + 1 == tex.size();
    }
    return false;
  }
  return char_length(tex, 0) == tex.size() && tex != " ";
}

bool is_tex_operator(std::string_view tex) {
  if (std::find(kOperators.begin(), kOperators.end(), tex) != kOperators.end()) return true;
  return tex.starts_with("\\operatorname{") && is_tex_atom(tex.substr(13));
}

std::string tex_function(std::string_view name) {
  if (std::find(kFunctions.begin(), kFunctions.end(), name) != kFunctions.end()) return "\\" + std::string(name);
  Tex body;
  body.text(name);
  std::string tex = body.take();
  // "\operatorname{...}" sets its argument upright in math; a name of
  // plain letters needs no text mode inside.
  bool plain = std::all_of(name.begin(), name.end(), [](char c) { return is_letter(c) || (c >= '0' && c <= '9'); });
  return "\\operatorname{" + (plain ? std::string(name) : tex) + "}";
}

}  // namespace quillnest::convert
