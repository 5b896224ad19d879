// The parts of a Word document that tell what its paragraphs are: the
// styles (headings, code, quotes, list membership, character formatting)
// and the numbering (which lists are ordered, where they start).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "convert/markdown/rich_text.hpp"
#include "convert/office/list_numbers.hpp"
#include "convert/ooxml/package.hpp"

namespace quillnest::convert {

class XmlStream;

// Character formatting set by a run's properties or a style: each of
// them on, off or left to what lies beneath.
struct RunProperties {
  std::optional<bool> bold, italic, strike, code, hidden;
  std::optional<Script> script;
  std::string style_id;  // a run's character style (w:rStyle)
  // Fills what is unset here from `beneath`.
  void inherit(const RunProperties& beneath);
  TextStyle style() const;
};

// Reads a <w:rPr> at the stream's position, to its end.
RunProperties read_run_properties(XmlStream& x);

struct NumberingRef {
  std::string num_id;  // "" or "0": not a list
  int level = 0;
};

struct ParagraphStyle {
  int heading = 0;  // 1 to 9, 0 for none
  bool code = false;
  bool quote = false;
  std::optional<NumberingRef> numbering;
  RunProperties run;
};

class DocxStyles {
 public:
  void load(Package& package, const std::string& part);
  ParagraphStyle paragraph(const std::string& id) const;
  RunProperties character(const std::string& id) const;

 private:
  struct Style {
    std::string name;
    std::string based_on;
    int outline = -1;
    std::optional<NumberingRef> numbering;
    RunProperties run;
  };
  const Style* find(const std::string& id) const;

  std::map<std::string, Style, std::less<>> styles_;
  std::string default_paragraph_;
};

class DocxNumbering {
 public:
  void load(Package& package, const std::string& part);
  // Whether the level shows a number (otherwise a bullet), and whether it
  // shows any marker at all.
  struct Marker {
    bool ordered = false;
    bool shown = true;
  };
  Marker marker(const NumberingRef& ref) const;
  // The number of the next item of the list at that level; items at a
  // shallower level restart the deeper ones.
  std::uint64_t next_number(const NumberingRef& ref);

 private:
  struct Level {
    std::string format = "bullet";
    std::uint64_t start = 1;
  };
  struct Num {
    std::string abstract_id;
    std::map<int, std::uint64_t> start_overrides;
  };
  const Level* level(const NumberingRef& ref) const;

  std::map<std::string, std::map<int, Level>, std::less<>> abstracts_;
  std::map<std::string, Num, std::less<>> nums_;
  std::map<std::string, ListNumbers, std::less<>> counters_;
};

}  // namespace quillnest::convert
