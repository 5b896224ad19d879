// The two pages the walk opens, written by the real export.
#pragma once

#include <string>

namespace export_view {

// A long note with a table of contents: a title, 24 sections of several
// paragraphs (every fifth with a subsection), a short last section.
// Answers the written file's path.
std::string write_document_page(const std::string& folder);

// Five slides: the cover, a list, code, a table, a quote.
std::string write_deck(const std::string& folder);

}  // namespace export_view
