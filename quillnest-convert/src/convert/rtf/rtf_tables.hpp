// The tables at the head of an RTF document that tell what its text is:
// the fonts (the code page of their escaped bytes, which are monospace),
// the styles (headings, code, quotes) and the lists (which are ordered,
// where they start). Each is filled as its destination is read and
// answers for the body after it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/office/list_numbers.hpp"

namespace quillnest::convert {

class RtfFonts {
 public:
  struct Font {
    int code_page = 0;  // 0: the document's
    bool monospace = false;
  };

  // A font's entry: its number first (\fN), then its character set, code
  // page and name, which ends at ";".
  void begin(int id);
  void charset(int charset);
  void code_page(int page);
  void name(std::string_view text);

  // That font; the document's code page for a number of no font.
  Font font(int id) const;

 private:
  struct Entry {
    int charset = -1;
    int code_page = 0;
    std::string name;
    bool named = false;  // its ";" was read
    Font font;
  };
  void resolve(Entry& e);

  std::unordered_map<int, Entry> fonts_;
  Entry* current_ = nullptr;
};

class RtfStyles {
 public:
  struct Paragraph {
    int heading = 0;  // 1 to 9, 0 for none
    bool code = false;
    bool quote = false;
  };

  // A style's entry: a paragraph style (\sN, \s0 unless said) or a
  // character style (\csN), its outline level, font, base and name.
  void begin();
  void paragraph_style(int id);
  void character_style(int id);
  void based_on(int id);
  void outline(int level);
  void monospace(bool on);
  void name(std::string_view text);
  void end();
  // An entry that is no style (a table or section style, skipped).
  void discard() { open_ = false; }

  // Through the styles it is based on, as Word resolves them.
  Paragraph paragraph(int id) const;
  bool code_character(int id) const;

 private:
  struct Style {
    std::string name;
    int based_on = -1;
    int outline = -1;
    bool monospace = false;
  };
  struct Entry {
    Style style;
    int id = 0;
    bool character = false;
    bool named = false;
  };

  Entry entry_;
  bool open_ = false;
  std::map<int, Style> paragraph_styles_;
  std::map<int, Style> character_styles_;
  mutable std::unordered_map<int, Paragraph> resolved_;
};

class RtfLists {
 public:
  struct Marker {
    bool shown = true;
    bool ordered = false;
    std::uint64_t start = 1;
  };

  // The list table: each list's levels (their number format, \levelnfc,
  // and start) and its id.
  void begin_list();
  void begin_level();
  void level_format(int format);
  void level_start(int start);
  void list_id(int id);
  // The override table: which list each paragraph list number (\lsN) is.
  void begin_override();
  void override_list(int id);
  void override_number(int ls);

  // A bullet for a list the tables do not describe.
  Marker marker(int ls, int level) const;
  // The number of the next item of list `ls` at `level`.
  std::uint64_t next_number(int ls, int level);

 private:
  struct Level {
    int format = 0;  // 0 decimal, 23 bullet, 255 none, others ordered
    std::uint64_t start = 1;
  };
  struct List {
    int id = 0;
    std::vector<Level> levels;
  };
  struct Override {
    int list = 0;
    int ls = 0;
  };

  const Level* level(int ls, int level) const;

  std::vector<List> lists_;
  std::vector<Override> overrides_;
  // Built at the first question, once the tables have been read.
  mutable std::unordered_map<int, const List*> by_ls_;
  mutable bool indexed_ = false;
  std::map<int, ListNumbers> numbers_;
};

}  // namespace quillnest::convert
