#include "convert/pdf/pdf_module.hpp"

#include "convert/convert_error.hpp"

namespace quillnest::convert {

const PdfLibrary& pdf_library_of(const modules::LoadedTable<PdfLibrary>& loaded) {
  if (!loaded.table) throw ConvertError::unsupported("pdf files cannot be read: " + loaded.error);
  return *loaded.table;
}

const PdfLibrary& pdf_library() {
  // Opened once; a module that cannot be had stays so for the process.
  static const modules::LoadedTable<PdfLibrary> loaded =
      modules::load_table<PdfLibrary>(kPdfModuleFile, kPdfModuleEntry);
  return pdf_library_of(loaded);
}

}  // namespace quillnest::convert
