// The sample report in every format written here directly reads the same.
#include <gtest/gtest.h>

#include "convert/convert.hpp"
#include "sample_documents.hpp"

namespace quillnest::convert {
namespace {

using namespace testing;

TEST(Samples, EveryDirectFormatReadsAsTheReport) {
  struct Case {
    Format format;
    const char* markdown;
  } cases[] = {
      {Format::Docx, kSampleReport}, {Format::Docm, kSampleReport}, {Format::Odt, kSampleReport},
      {Format::Epub, kSampleReport}, {Format::Pptx, kSampleSlides}, {Format::Pptm, kSampleSlides},
      {Format::Ppsx, kSampleSlides}, {Format::Ppsm, kSampleSlides}, {Format::Odp, kSampleSlides},
      {Format::Xlsx, kSampleSheet},  {Format::Xlsm, kSampleSheet},  {Format::Ods, kSampleSheet},
      {Format::Csv, "| 区域 | 收入 |\n| --- | --- |\n| 华东 | 120 |\n| 华南 | 98 |\n"},
      {Format::Pdf, "Quarterly report\n\nRevenue grew 12%.\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(convert_document(sample_document(c.format), c.format), c.markdown) << format_extension(c.format);
  EXPECT_EQ(convert_document(formula_document(), Format::Docx), kFormulaNote);
}

}  // namespace
}  // namespace quillnest::convert
