// The PDF reader's poppler table, from its module, opened with the first
// PDF read.
#pragma once

#include "convert/pdf/pdf_library.hpp"
#include "modules/program_module.hpp"

namespace quillnest::convert {

// The table; ConvertError when the module cannot be had, the same for
// every later call.
const PdfLibrary& pdf_library();

// The table `loaded` holds, or its error as a conversion error.
const PdfLibrary& pdf_library_of(const modules::LoadedTable<PdfLibrary>& loaded);

}  // namespace quillnest::convert
