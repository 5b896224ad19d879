// A pull reader over one XML part (libxml2's streaming reader), fed piece
// by piece from a ZIP entry or from memory, so that a large part is never
// held whole. No DTD is loaded or accepted and no entity is expanded; the
// element depth counts against the budget. Faults of the XML become
// "malformed document ({part}): ...".
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/limits.hpp"

struct _xmlTextReader;

namespace quillnest::convert {

class ZipEntryStream;

// The namespaces the readers tell apart; the transitional and strict
// forms of an OOXML namespace are one.
enum class Ns : std::uint8_t {
  Other,
  // OOXML
  Word, Drawing, Presentation, Sheet, OfficeRel, WordDrawing, Compat, Math, PackageRel, Chart, Diagram,
  // the older drawing markup (VML) kept in OOXML
  Vml, VmlOffice,
  // OpenDocument
  Office, Text, Table, Draw, PresentationOdf, ChartOdf, Style, Fo, XLink, Svg, Manifest,
  // EPUB
  Container, Opf, XmlEnc,
  // Formulas
  MathMl,
};

class XmlStream {
 public:
  enum class Node { Start, End, Text, Other };

  XmlStream(ZipEntryStream& entry, Budget& budget);
  XmlStream(std::string_view xml, std::string name, Budget& budget);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // Moves to the next node; false at the end of the part.
  bool next();
  Node node() const { return node_; }
  // Of an element: its local name and namespace.
  std::string_view name() const;
  Ns ns() const;
  bool is(Ns ns, std::string_view name) const { return this->name() == name && this->ns() == ns; }
  // Depth of the node, the root element at 0.
  int depth() const;
  // A Start of an element written as <x/>: no End follows it.
  bool empty_element() const { return empty_; }
  // Of a Text node (text, CDATA or white space).
  std::string_view text() const;
  // An attribute of the current element by namespace and local name ("" when absent).
  std::string attribute(Ns ns, std::string_view name) const;
  // As above, an attribute without a namespace.
  std::string attribute(std::string_view name) const { return attribute(Ns::Other, name); }
  // The content of the current element: at its Start, `int depth =
  // enter();` and then `while (next_within(depth))` visits every node
  // inside it and stops after its End (at once for an empty element).
  int enter() const { return node_ == Node::Start && !empty_ ? depth() : -1; }
  bool next_within(int depth) { return depth >= 0 && next() && !(node_ == Node::End && this->depth() == depth); }
  // From a Start, passes over the element's content: the next call of
  // next() gives the node after the element's End.
  void skip();
  // The text content of the current element, to its End (which is passed).
  std::string element_text();

  const std::string& part() const { return part_; }

 private:
  void open();
  [[noreturn]] void fail();
  Ns classify(const unsigned char* uri) const;
  // Looks through the text before the root element, as it is read, for a
  // document type declaration, so that the parser never sees one; false
  // when there is one. (Text in a multi-byte encoding passes unseen here;
  // the reader's own check below catches its declaration.)
  bool scan_prolog(std::string_view chunk);

  _xmlTextReader* reader_ = nullptr;
  ZipEntryStream* entry_ = nullptr;
  std::string_view memory_;
  std::string part_;
  Budget& budget_;
  Node node_ = Node::Other;
  bool empty_ = false;
  bool skipped_ = false;
  std::exception_ptr source_error_;
  std::string parse_error_;
  bool depth_error_ = false;
  bool in_prolog_ = true;
  std::string prolog_carry_;
  mutable std::vector<std::pair<const unsigned char*, Ns>> known_;

  friend struct XmlStreamCallbacks;
};

}  // namespace quillnest::convert
