// The styles of an OpenDocument file, as far as they tell what its text
// is: character formatting (bold, italic, strike-through, a fixed-pitch
// font), code and quote paragraphs, and whether a list level is numbered.
// Named styles come from styles.xml, automatic ones from content.xml,
// each resolved through its parent styles.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "convert/markdown/rich_text.hpp"

namespace quillnest::convert {

class XmlStream;

class OdfStyles {
 public:
  // Takes the declarations at the stream's position: a style, a list
  // style, a font face; answers false for any other element.
  bool read_declaration(XmlStream& x);

  TextStyle text(const std::string& name) const;
  bool code_paragraph(const std::string& name) const;
  bool quote_paragraph(const std::string& name) const;
  // A paragraph style's own list style, for lists that name none.
  std::string list_style_of_paragraph(const std::string& name) const;
  // Whether the list style numbers its items at `level` (from 0).
  bool numbered(const std::string& list_style, int level) const;

 private:
  struct Props {
    std::optional<bool> bold, italic, strike, code;
    std::optional<Script> script;
  };
  struct Style {
    std::string display_name;
    std::string parent;
    std::string list_style;
    Props props;
  };
  const Style* find(const std::string& name) const;
  Props resolved(const std::string& name) const;

  std::map<std::string, Style, std::less<>> styles_;
  std::map<std::string, std::map<int, bool>, std::less<>> lists_;
  std::map<std::string, bool, std::less<>> fixed_fonts_;
};

}  // namespace quillnest::convert
