#pragma once
// Themes: scope selectors mapped to a colour and a font style, matched the
// TextMate way, and written out as a style sheet over the prefixed classes.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::render {

// One line of a theme as written in its data: a selector list such as
// "entity.name.function, source.css entity.name.tag", a colour "#rrggbb" or
// "" for none, and the font style words ("bold italic underline"), "" for none.
struct ThemeRuleData {
  std::string_view selector;
  std::string_view foreground;
  std::string_view font_style;
};

struct ThemeData {
  std::string_view name;
  std::string_view foreground;
  std::string_view background;
  std::span<const ThemeRuleData> rules;
};

struct ThemeStyle {
  std::string_view foreground;  // "" when no rule sets one
  std::string_view font_style;  // "" when no rule sets one
};

class Theme {
 public:
  explicit Theme(const ThemeData& data);

  std::string_view name() const { return data_.name; }
  std::string_view foreground() const { return data_.foreground; }
  std::string_view background() const { return data_.background; }

  // The style of a token with these scopes, outermost first. Each property
  // comes from the best matching rule that sets it: the deepest scope matched
  // by the selector's last element, then the longer selector, then the later rule.
  ThemeStyle style_for(std::span<const std::string_view> scopes) const;
  // The style sheet with every selector written as prefixed classes.
  std::string css(std::string_view class_prefix) const;

 private:
  struct Selector {
    std::vector<std::string_view> path;
    std::size_t rule = 0;
  };
  ThemeData data_;
  std::vector<Selector> selectors_;
};

class ThemeSet {
 public:
  explicit ThemeSet(std::span<const ThemeData> themes);
  const Theme* find(std::string_view name) const;
  const std::vector<Theme>& themes() const { return themes_; }

 private:
  std::vector<Theme> themes_;
};

// The built-in themes, "base16-ocean.dark" and "InspiredGitHub" among them.
std::span<const ThemeData> builtin_themes();

}  // namespace quillnest::render
