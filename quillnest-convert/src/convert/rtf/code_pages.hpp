// The code pages of RTF's escaped bytes: the document's own (\ansicpg,
// \mac, \pc) and each font's, from its character set (\fcharset) or its
// own code page (\cpg).
#pragma once

#include <string_view>

namespace quillnest::convert {

// The Windows code page of a font character set; 0 for the character sets
// that take the document's code page (the default and the symbol set, and
// any unknown one).
int charset_code_page(int charset);

// The encoding that decodes a Windows code page, as decode() names it;
// windows-1252 for a code page without one of its own here.
std::string_view code_page_encoding(int code_page);

}  // namespace quillnest::convert
