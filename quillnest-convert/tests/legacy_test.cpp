// The formats that go through LibreOffice: the sample report that
// LibreOffice wrote in each of them (see write_convert_samples) back to
// Markdown, and the faults of that path. LibreOffice writes the RTF
// sample too, which the converter reads itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "convert/convert.hpp"
#include "sample_documents.hpp"

namespace quillnest::convert {
namespace {

using testing::kSampleReport;
using testing::kSampleSheet;
using testing::kSampleSlides;

std::string sample(const std::string& extension) {
  const char* folder = std::getenv("QUILLNEST_CONVERT_SAMPLES");
  if (!folder) throw std::runtime_error("QUILLNEST_CONVERT_SAMPLES is not set");
  std::ifstream in(std::string(folder) + "/sample." + extension, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string error_of(const std::string& bytes, Format format, const Limits& limits = Limits{}) {
  try {
    convert_document(bytes, format, limits);
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "no error";
}

TEST(Legacy, Doc) { EXPECT_EQ(convert_document(sample("doc"), Format::Doc), kSampleReport); }
TEST(Legacy, Rtf) { EXPECT_EQ(convert_document(sample("rtf"), Format::Rtf), kSampleReport); }
TEST(Legacy, Ppt) { EXPECT_EQ(convert_document(sample("ppt"), Format::Ppt), kSampleSlides); }
TEST(Legacy, Pps) { EXPECT_EQ(convert_document(sample("pps"), Format::Pps), kSampleSlides); }
TEST(Legacy, Pot) { EXPECT_EQ(convert_document(sample("pot"), Format::Pot), kSampleSlides); }
TEST(Legacy, Xls) { EXPECT_EQ(convert_document(sample("xls"), Format::Xls), kSampleSheet); }
TEST(Legacy, Xlsb) { EXPECT_EQ(convert_document(sample("xlsb"), Format::Xlsb), kSampleSheet); }

TEST(Legacy, DamagedFileAndTimeLimit) {
  EXPECT_EQ(error_of(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 but no more", 20), Format::Doc),
            "malformed document (compound file): not a compound file");
  // Neither a workbook nor text (plain text is refused before LibreOffice starts).
  EXPECT_EQ(error_of(std::string("\x01\x02 this is no workbook", 22), Format::Xls),
            "malformed document: LibreOffice could not read the document");
  Limits hurried;
  hurried.time_budget = std::chrono::milliseconds(200);
  EXPECT_EQ(error_of(sample("doc"), Format::Doc, hurried), "resource limit exceeded (time): LibreOffice ran past 200 ms");
}

}  // namespace
}  // namespace quillnest::convert
