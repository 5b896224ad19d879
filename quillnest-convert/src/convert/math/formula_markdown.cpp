#include "convert/math/formula_markdown.hpp"

#include <array>
#include <utility>

#include "convert/markdown/markdown_text.hpp"

namespace quillnest::convert {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string formula_markdown(std::string_view tex, bool display) {
  // A dollar sign (none of the readers writes one, but a document's own TeX
  // might) as its character code.
  std::string body;
  for (char c : one_line(tex)) {
    if (c == '$') body += "{\\char36}";
    else body += c;
  }
  if (body.empty()) return {};
  return display ? "$$" + body + "$$" : "$" + body + "$";
}

std::string tidy_tex(std::string_view tex) {
  // Comments run to the end of their line, which joining the lines would
  // extend over the rest of the formula.
  std::string plain;
  plain.reserve(tex.size());
  for (size_t i = 0; i < tex.size(); ++i) {
    char c = tex[i];
    if (c == '\\' && i + 1 < tex.size()) {
      plain += c;
      plain += tex[++i];
    } else if (c == '%') {
      while (i + 1 < tex.size() && tex[i + 1] != '\n') ++i;
    } else {
      plain += is_space(c) ? ' ' : c;
    }
  }
  std::string_view body = plain;
  auto trim = [&] {
    while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
    while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
  };
  trim();
  constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kDelimiters{
      {{"$$", "$$"}, {"\\[", "\\]"}, {"\\(", "\\)"}, {"$", "$"}}};
  for (const auto& [open, close] : kDelimiters) {
    if (body.size() >= open.size() + close.size() && body.starts_with(open) && body.ends_with(close) &&
        !(close == "$" && body.ends_with("\\$"))) {
      body = body.substr(open.size(), body.size() - open.size() - close.size());
      trim();
      break;
    }
  }
  // What is left of dollar signs: an escaped one is the character, a bare
  // one switches between text and math inside "\text{...}".
  std::string out;
  bool math = false;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\\' && i + 1 < body.size()) {
      if (body[i + 1] == '$') {
        out += "{\\char36}";
      } else {
        out += body[i];
        out += body[i + 1];
      }
      ++i;
    } else if (body[i] == '$') {
      out += math ? "\\)" : "\\(";
      math = !math;
    } else {
      out += body[i];
    }
  }
  return out;
}

}  // namespace quillnest::convert
