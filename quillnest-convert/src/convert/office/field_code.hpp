// The instructions of fields in office documents (Word's complex and
// simple fields, RTF's \fldinst), the same in every format that has them.
#pragma once

#include <string>
#include <string_view>

namespace quillnest::convert {

// Whether the instruction is a HYPERLINK field.
bool is_field_hyperlink(std::string_view instr);

// The target of a HYPERLINK field instruction: HYPERLINK "url" \o "tip";
// none for a jump inside the document (\l).
std::string hyperlink_field_target(std::string_view instr);

}  // namespace quillnest::convert
