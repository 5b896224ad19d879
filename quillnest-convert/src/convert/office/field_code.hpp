// The instructions of fields in office documents (Word's complex and
// simple fields, RTF's \fldinst), the same in every format that has them.
#pragma once

#include <string>
#include <string_view>

namespace quillnest::convert {

// Whether the instruction is a HYPERLINK field.
bool is_field_hyperlink(std::string_view instr);

// A HYPERLINK field instruction, HYPERLINK "url" \o "tip" or
// HYPERLINK \l "bookmark": its target outside the document, or the place
// it jumps to (\l), inside the target or, without one, this document.
struct HyperlinkField {
  std::string target;
  std::string place;
};
HyperlinkField hyperlink_field(std::string_view instr);

// The target of a HYPERLINK field instruction: HYPERLINK "url" \o "tip";
// none for a jump inside the document (\l).
std::string hyperlink_field_target(std::string_view instr);

// The bookmark a cross-reference field shows something of (its text, its
// page, its note's number): REF, PAGEREF or NOTEREF and the bookmark's
// name; none for any other field.
std::string cross_reference_place(std::string_view instr);

}  // namespace quillnest::convert
