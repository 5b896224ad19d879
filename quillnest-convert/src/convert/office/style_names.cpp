#include "convert/office/style_names.hpp"

#include <array>

namespace quillnest::convert {

namespace {

bool contains_any(std::string_view key, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (key.find(w) != std::string_view::npos) return true;
  return false;
}

bool one_of(std::string_view key, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (key == w) return true;
  return false;
}

}  // namespace

std::string style_key(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name.substr(i, 4) == "_20_") {
      i += 3;
      continue;
    }
    char c = name[i];
    if (c == ' ' || c == '_' || c == '-') continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out += c;
  }
  return out;
}

bool is_monospace_font(std::string_view family) {
  std::string key = style_key(family);
  return contains_any(key, {"mono", "courier", "consolas", "menlo", "monaco", "lucidaconsole", "sourcecode",
                            "firacode", "cascadia", "inconsolata", "typewriter"});
}

bool is_code_paragraph_style(std::string_view name) {
  std::string key = style_key(name);
  return one_of(key, {"code", "codeblock", "sourcecode", "htmlpreformatted", "preformattedtext", "preformatted",
                      "plaintext", "macrotext"});
}

bool is_code_character_style(std::string_view name) {
  std::string key = style_key(name);
  return one_of(key, {"code", "inlinecode", "htmlcode", "htmlkeyboard", "htmltypewriter", "htmlsample",
                      "verbatimchar", "sourcetext", "sourcecode", "teletype", "example"});
}

bool is_quote_style(std::string_view name) {
  std::string key = style_key(name);
  return one_of(key, {"quote", "intensequote", "blocktext", "quotations", "quotation", "blockquote"});
}

int heading_level_of_style(std::string_view name) {
  std::string key = style_key(name);
  if (key == "title") return 1;
  if (key.size() == 8 && key.starts_with("heading") && key[7] >= '1' && key[7] <= '9') return key[7] - '0';
  return 0;
}

void StyleChain::add(std::string_view name, int outline) {
  if (!heading_known_) {
    if (outline >= 0) {
      heading = outline < 9 ? outline + 1 : 0;
      heading_known_ = true;
    } else if (int level = heading_level_of_style(name)) {
      heading = level;
      heading_known_ = true;
    }
  }
  code = code || is_code_paragraph_style(name);
  quote = quote || is_quote_style(name);
}

}  // namespace quillnest::convert
