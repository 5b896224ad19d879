// Hostile and broken office files: each fails fast with its own text, in
// bounded memory, and nothing is expanded past the limits.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "compound_file_writer.hpp"
#include "convert/convert.hpp"
#include "office_fixtures.hpp"

namespace quillnest::convert {
namespace {

using namespace testing;

std::string error_of(const std::string& bytes, Format format, const Limits& limits = Limits{}) {
  try {
    convert_document(bytes, format, limits);
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "no error";
}

long peak_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// A generous time budget stands in for "fast": a conversion that took
// longer would fail with the time limit instead of its own text.
Limits quick() {
  Limits l;
  l.time_budget = std::chrono::seconds(20);
  return l;
}

const std::string kDocumentHead = std::string("<?xml version=\"1.0\"?><w:document ") + kWordNamespaces + "><w:body>";
const std::string kDocumentTail = "</w:body></w:document>";

TEST(Hostile, ZipBombStopsAtTheExpandedCap) {
  // 600 MB of paragraphs that deflate to well under a megabyte.
  std::string bomb = ZipWriter()
                         .add("[Content_Types].xml", "<Types/>")
                         .add_repeated("word/document.xml", kDocumentHead, "<w:p><w:r><w:t>a</w:t></w:r></w:p>",
                                       600'000'000 / 34, kDocumentTail)
                         .finish();
  ASSERT_LT(bomb.size(), 4u << 20);
  long before = peak_mb();
  EXPECT_EQ(error_of(bomb, Format::Docx, quick()),
            "resource limit exceeded (expanded size): 600000470 bytes, at most 536870912");
  EXPECT_LT(peak_mb() - before, 128);
}

TEST(Hostile, ZipBombWithoutDeclaredSize) {
  Limits small = quick();
  small.max_expanded_bytes = 8 << 20;
  std::string bomb = ZipWriter()
                         .add_repeated("word/document.xml", kDocumentHead, "<w:p><w:r><w:t>a</w:t></w:r></w:p>",
                                       1'000'000, kDocumentTail)
                         .finish();
  EXPECT_EQ(error_of(bomb, Format::Docx, small).substr(0, 41), "resource limit exceeded (expanded size): ");
}

TEST(Hostile, DeepNesting) {
  std::string open, close;
  for (int i = 0; i < 10'000; ++i) {
    open += "<w:customXml>";
    close += "</w:customXml>";
  }
  EXPECT_EQ(error_of(docx_package(kDocumentHead + open + close + kDocumentTail), Format::Docx, quick()),
            "resource limit exceeded (nesting depth): more than 256");
}

TEST(Hostile, EntityExpansion) {
  std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaa\">";
  for (int i = 1; i < 10; ++i) {
    std::string prev(1, static_cast<char>('a' + i - 1)), cur(1, static_cast<char>('a' + i));
    dtd += "<!ENTITY " + cur + " \"" + std::string("&") + prev + ";&" + prev + ";&" + prev + ";&" + prev + ";&" + prev +
           ";&" + prev + ";&" + prev + ";&" + prev + ";&" + prev + ";&" + prev + ";\">";
  }
  dtd += "]>";
  std::string document = dtd + "<w:document " + kWordNamespaces + "><w:body><w:p><w:r><w:t>&j;</w:t></w:r></w:p>" +
                         kDocumentTail;
  long before = peak_mb();
  EXPECT_EQ(error_of(docx_package(document), Format::Docx, quick()),
            "malformed document (word/document.xml): document type declarations are not allowed");
  EXPECT_LT(peak_mb() - before, 64);
}

}  // namespace
}  // namespace quillnest::convert
