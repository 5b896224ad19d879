// One document the page has open, as the store keeps it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "doc/document.hpp"
#include "doc/rope.hpp"
#include "documents/disk_stamp.hpp"
#include "documents/line_ends.hpp"
#include "highlight.hpp"

namespace quillnest {

// The HTML the page was sent, by block id: final (after code highlighting),
// or for code below the first screen of a note just opened its plain form,
// until the background highlighting puts the final one in. The id of a
// block that was committed is never given to other HTML, so an entry stays
// right for as long as its block exists.
using HtmlCache = std::unordered_map<std::uint64_t, std::string>;

struct OpenDocument {
  // The text as last rendered and its blocks. After every command its text
  // equals the rope's, so whole-text reads (answers, saves) take it from here.
  md::Document doc;
  std::optional<std::string> path;  // the file doc_save writes; follows renames
  md::Rope rope;                    // the editable text, LF line ends
  std::shared_ptr<const render::SyntaxSet> syntax_set;
  std::shared_ptr<const render::ThemeSet> theme_set;
  HtmlCache html_cache;             // ids of current blocks only
  documents::LineEndMap line_ends;  // the file's own, restored on save
  std::optional<documents::DiskStamp> on_disk;  // the file as last read or written
  bool unsaved = false;  // edits applied since the last save

  // The state before the last edit. The next edit is built in it (brought
  // up to date by copying the one stretch the last edit changed, its text
  // written over from the rope) and swapped in only when complete.
  md::Document spare;
  // Set while an edit may have left `rope` ahead of `doc` (it failed after
  // changing the rope); the next edit rebuilds the rope from `doc.text`.
  bool rope_stale = false;
};

}  // namespace quillnest
