// The notes of a page or a book: links that lead to a note's text become
// the note's Markdown footnote. A link leads to a note when the link says
// so (an EPUB "noteref", a "doc-noteref" role), when its target reads as a
// note (an aside, an element marked a footnote or endnote, a list item of
// a notes section), or when the target links back to the link, as notes
// with a way back do. A target that holds a heading is never a note.
// Labels are numbered in the order the references come in the note.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::convert {

// A place in a book: the page (its part name; empty for a lone page) and
// an id on it.
struct NotePlace {
  std::string page;
  std::string id;
};

// What one page holds of notes, as its outline finds them.
struct PageNotes {
  // What an id leads to: the block it stands in.
  struct Target {
    bool note_like = false;
    bool holds_heading = false;
    std::vector<std::string> links;  // the targets of links inside it, as written (the first few)
  };
  std::map<std::string, Target, std::less<>> targets;
  // The page's links, in order: a reference to a note when they lead to one.
  struct Reference {
    std::string target;  // as written
    std::string id;      // the link's own id, which a note's way back names
    bool noteref = false;
  };
  std::vector<Reference> references;
};

class NoteIndex {
 public:
  // The place a link's target names in the book, seen from the page that
  // holds the link; none for a target outside it.
  using Resolve = std::function<std::optional<NotePlace>(std::string_view target)>;

  // Every page first, in the note's order; then number().
  void add_page(std::string page, PageNotes notes, const Resolve& resolve);
  void number();

  // The label of the note at `place`; 0 for a place that is no note.
  int label(const NotePlace& place) const;
  // Whether `place` is a reference to a note: a link there from the note
  // is its way back, which the footnote has of its own.
  bool is_reference(const NotePlace& place) const;
  bool empty() const { return labels_.empty(); }

  // A note's text, once its place has been written.
  void set_text(int label, std::string markdown);
  // The definitions ("[^1]: ...") of every note with its text, in label
  // order, separated by blank lines; empty when there are none.
  std::string definitions() const;

 private:
  struct Page {
    std::string name;
    PageNotes notes;
    std::vector<std::optional<NotePlace>> references;              // resolved, as notes.references
    std::map<std::string, std::vector<std::string>, std::less<>> back;  // id → the keys its links reach
  };
  static std::string key(std::string_view page, std::string_view id);
  const Page* page_named(std::string_view name) const;
  // The target an id of a page names, trying it percent-decoded too.
  static const PageNotes::Target* target(const Page& page, std::string_view id, std::string& found);

  std::vector<Page> pages_;
  std::map<std::string, size_t, std::less<>> page_index_;
  std::map<std::string, int, std::less<>> labels_;
  std::set<std::string, std::less<>> references_;
  std::map<int, std::string> texts_;
};

}  // namespace quillnest::convert
