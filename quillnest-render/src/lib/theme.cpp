/*
 * Works out the colour and font style for a stack of scopes, and writes the same rules as CSS. The
 * Theme constructor flattens comma-separated selectors into entries that remember their rule's
 * index; style_for scores these entries, while css splits the raw rules again.
 */
#include "theme.hpp"

#include <algorithm>

#include "scope_selector.hpp"

namespace quillnest::render {
namespace {

// Parts are stripped of spaces and empty ones dropped, so "a, ,b" gives a and b, and each selector
// path in Theme has at least one element.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view part = text.substr(start, end - start);
    while (!part.empty() && part.front() == ' ')
      part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ')
      part.remove_suffix(1);
    if (!part.empty())
      parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

std::size_t word_count(std::string_view scope) { return static_cast<std::size_t>(std::count(scope.begin(), scope.end(), '.')) + 1; }

// The defaulted comparison goes through the members in this order, so moving one changes which
// rule wins: {2, 1, 1, 0} beats {1, 3, 2, 5} on depth alone. With all else equal the later rule
// wins. The default depth of -1 loses to any real match.
struct Score {
  int depth = -1;
  std::size_t words = 0;
  std::size_t length = 0;
  std::size_t rule = 0;
  auto operator<=>(const Score&) const = default;
};

// Where the selector's last element can match at the deepest scope.
int deepest_match(std::span<const std::string_view> path, std::span<const std::string_view> scopes) {
  // Tries the innermost scope first; the rest of the path must match strictly outside it. Path a,
  // b against scopes a, b, c fails at 2 and returns 1. path must not be empty, as back() is read.
  for (int j = static_cast<int>(scopes.size()) - 1; j >= 0; --j) {
    if (!scope_matches(scopes[static_cast<std::size_t>(j)], path.back()))
      continue;
    if (path_matches(path.first(path.size() - 1), scopes.first(static_cast<std::size_t>(j))))
      return j;
  }
  return -1;
}

// The classes are joined without spaces, so one element must carry them all: "keyword.control"
// with prefix "x-" gives ".x-keyword.x-control".
void append_class_selector(std::string& out, std::string_view scope, std::string_view prefix) {
  for (std::string_view word : split(scope, '.')) {
    out += '.';
    out += prefix;
    out += word;
  }
}

void append_declarations(std::string& out, std::string_view foreground, std::string_view font_style) {
  if (!foreground.empty()) {
    out += " color: ";
    out += foreground;
    out += ';';
  }
  const auto words = split(font_style, ' ');
  auto has = [&](std::string_view w) { return std::find(words.begin(), words.end(), w) != words.end(); };
  if (has("italic"))
    out += " font-style: italic;";
  if (has("bold"))
    out += " font-weight: bold;";
  if (has("underline"))
    out += " text-decoration: underline;";
}

}  // namespace

Theme::Theme(const ThemeData& data) : data_(data) {
  for (std::size_t i = 0; i < data_.rules.size(); ++i)
    for (std::string_view alternative : split(data_.rules[i].selector, ','))
      selectors_.push_back({split(alternative, ' '), i});
}

ThemeStyle Theme::style_for(std::span<const std::string_view> scopes) const {
  // The two properties are scored apart, so a rule that sets only a font style does not hide the
  // colour of a less specific rule.
  Score best_foreground;
  Score best_font_style;
  ThemeStyle style;
  for (const Selector& selector : selectors_) {
    const int depth = deepest_match(selector.path, scopes);
    if (depth < 0)
      continue;
    const Score score{depth, word_count(selector.path.back()), selector.path.size(), selector.rule};
    const ThemeRuleData& rule = data_.rules[selector.rule];
    if (!rule.foreground.empty() && score > best_foreground) {
      best_foreground = score;
      style.foreground = rule.foreground;
    }
    if (!rule.font_style.empty() && score > best_font_style) {
      best_font_style = score;
      style.font_style = rule.font_style;
    }
  }
  return style;
}

std::string Theme::css(std::string_view class_prefix) const {
  std::string out = "/* ";
  out += data_.name;
  out += " */\n";
  // Every block's outermost span carries its grammar's root scope.
  out += '.';
  out += class_prefix;
  out += "source, .";
  out += class_prefix;
  out += "text {";
  append_declarations(out, data_.foreground, "");
  out += " }\n";
  // Rules are written in theme order because CSS lets the later of two equally specific rules win,
  // as the rule index does in Score.
  for (const ThemeRuleData& rule : data_.rules) {
    bool first = true;
    for (std::string_view alternative : split(rule.selector, ',')) {
      if (!first)
        out += ", ";
      first = false;
      bool first_element = true;
      for (std::string_view element : split(alternative, ' ')) {
        if (!first_element)
          out += ' ';
        first_element = false;
        append_class_selector(out, element, class_prefix);
      }
    }
    out += " {";
    append_declarations(out, rule.foreground, rule.font_style);
    out += " }\n";
  }
  return out;
}

ThemeSet::ThemeSet(std::span<const ThemeData> themes) {
  for (const ThemeData& data : themes)
    themes_.emplace_back(data);
}

// Names are compared exactly, case included; the first match wins and null means there is none.
const Theme* ThemeSet::find(std::string_view name) const {
  for (const Theme& theme : themes_)
    if (theme.name() == name)
      return &theme;
  return nullptr;
}

}  // namespace quillnest::render
