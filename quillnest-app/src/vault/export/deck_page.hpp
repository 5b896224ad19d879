// The slide deck: the note's blocks cut into 16:9 slides.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "vault/export/export_types.hpp"
#include "vault/export/page_writer.hpp"

namespace quillnest::vault {

// The indices of the blocks on one slide, in order.
using Slide = std::vector<std::size_t>;

// A thematic break is dropped and starts a new slide; an h1 or h2 block
// starts one too; every other block joins the slide before it.
std::vector<Slide> cut_slides(const std::vector<ExportBlock>& blocks);

// Everything after the head, to the end of the file.
void write_deck_body(PageWriter& out, std::string_view escaped_title, std::string_view date,
                     const std::vector<ExportBlock>& blocks);

}  // namespace quillnest::vault
