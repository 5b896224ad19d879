// The heading each id (an HTML id, a bookmark) of a document stands for,
// as in-note links reach only headings: the heading the id sits on or in;
// else the next heading when no text comes between the two (a section's
// id, an empty anchor before its title); else the heading before it.
// Fed in document order.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::convert {

// The anchors of a document's headings, as in-note links name them: the
// one each id stands for (empty: no heading), and the first heading's.
struct PageAnchors {
  std::map<std::string, std::string, std::less<>> by_id;
  std::string first;
};

// The anchors of one note's headings, each its own: a heading whose
// anchor an earlier one took gets it with "-1", "-2", ... after it (the
// first not taken), as the preview names them, so that two headings of
// the same text can each be reached.
class HeadingNames {
 public:
  std::string unique(std::string anchor);

 private:
  std::set<std::string, std::less<>> taken_;
  std::map<std::string, int, std::less<>> next_;
};

class HeadingTargets {
 public:
  // `names`: shared by the parts of a note read one by one (the chapters
  // of a book); none: the targets' own.
  explicit HeadingTargets(HeadingNames* names = nullptr) : names_(names ? names : &own_names_) {}
  HeadingTargets(const HeadingTargets&) = delete;
  HeadingTargets& operator=(const HeadingTargets&) = delete;

  // An id outside any heading; the first place of an id counts.
  void id(std::string_view id);
  // Text that is no heading's.
  void text();
  // A heading with this anchor (not empty), made unique.
  void heading(std::string anchor);
  // An id on or inside the heading given last.
  void in_heading(std::string_view id);
  // The anchors, once the document has ended.
  PageAnchors& finish();
  const PageAnchors& anchors() const { return anchors_; }

 private:
  void settle(const std::string& anchor);

  HeadingNames own_names_;
  HeadingNames* names_;
  PageAnchors anchors_;
  std::vector<std::string> pending_;
  std::string last_;
};

}  // namespace quillnest::convert
