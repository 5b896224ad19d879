// The reading page: title, meta line, table of contents, article, footer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vault/export/export_types.hpp"
#include "vault/export/page_writer.hpp"

namespace quillnest::vault {

// "measure pv-{id}" for a preview style id, "measure" otherwise. The id
// becomes part of an attribute, so only catalogue-shaped ids
// ([a-z0-9-]+) are taken; anything else counts as no style.
std::string article_class(std::string_view style_id);

struct DocumentPage {
  std::string_view escaped_title;
  std::string_view escaped_style_name;
  std::string_view date;
  std::uint64_t words;
  const std::vector<TocEntry>& toc;
  std::string_view article_class;
  const std::vector<ExportBlock>& blocks;
};

// Everything after the head, to the end of the file.
void write_document_body(PageWriter& out, const DocumentPage& page);

}  // namespace quillnest::vault
