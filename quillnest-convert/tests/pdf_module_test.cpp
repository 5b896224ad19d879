// The PDF reader without its module: a conversion error, never a crash.
#include "convert/pdf/pdf_module.hpp"

#include <gtest/gtest.h>

#include "convert/convert_error.hpp"

namespace quillnest::convert {
namespace {

TEST(PdfModule, NoUsableModuleIsAConversionError) {
  try {
    pdf_library_of({nullptr, "libquillnest-pdf.so is not installed beside the program"});
    ADD_FAILURE() << "no error";
  } catch (const ConvertError& e) {
    EXPECT_EQ(e.kind(), ConvertErrorKind::UnsupportedInput);
    EXPECT_STREQ(e.what(),
                 "unsupported input: pdf files cannot be read: libquillnest-pdf.so is not installed beside the program");
  }
}

TEST(PdfModule, TheBuiltModuleIsFoundAndOfThisBuild) { EXPECT_EQ(pdf_library().version, PdfLibrary::kVersion); }

}  // namespace
}  // namespace quillnest::convert
