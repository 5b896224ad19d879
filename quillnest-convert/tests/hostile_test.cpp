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

TEST(Hostile, SpreadsheetRowRepeatedAcrossTheWholeSheet) {
  // One cell repeated 16,384 columns wide, that row 1,048,576 times.
  std::string body =
      "<table:table table:name=\"bomb\"><table:table-row table:number-rows-repeated=\"1048576\">"
      "<table:table-cell table:number-columns-repeated=\"16384\" office:value-type=\"float\" office:value=\"1\">"
      "<text:p>1</text:p></table:table-cell></table:table-row></table:table>";
  std::string sheet = odf("application/vnd.oasis.opendocument.spreadsheet", odf_content("spreadsheet", body));
  long before = peak_mb();
  EXPECT_EQ(error_of(sheet, Format::Ods, quick()), "resource limit exceeded (items): 17179869184, at most 4000000");
  EXPECT_LT(peak_mb() - before, 64);
  // The same in a text document's table.
  std::string table = "<table:table><table:table-row table:number-rows-repeated=\"1048576\">"
                      "<table:table-cell table:number-columns-repeated=\"16384\"><text:p>1</text:p></table:table-cell>"
                      "</table:table-row></table:table>";
  EXPECT_EQ(error_of(odf("application/vnd.oasis.opendocument.text", odf_content("text", table)), Format::Odt, quick()),
            "resource limit exceeded (items): 17179869184, at most 4000000");
}

TEST(Hostile, TooManyEntries) {
  ZipWriter many;
  for (int i = 0; i < 10'001; ++i) many.add("word/media/" + std::to_string(i) + ".bin", "", false);
  EXPECT_EQ(error_of(many.finish(), Format::Docx), "resource limit exceeded (archive entries): 10001, at most 10000");
}

TEST(Hostile, TruncatedAndDamagedArchives) {
  std::string whole = docx("<w:p><w:r><w:t>" + std::string(4000, 'x') + "</w:t></w:r></w:p>");
  EXPECT_EQ(error_of(whole.substr(0, whole.size() / 2), Format::Docx),
            "malformed document (ZIP archive): not a zip archive");
  EXPECT_EQ(error_of("", Format::Xlsx), "malformed document (ZIP archive): not a zip archive");
  // A flipped byte inside the deflated document part.
  std::string damaged = whole;
  damaged[damaged.find("word/document.xml") + 40] ^= 0x55;
  EXPECT_EQ(error_of(damaged, Format::Docx).substr(0, 40), "malformed document (word/document.xml): ");
  EXPECT_EQ(error_of(testing::zip_of({{"docProps/app.xml", "<x/>"}}), Format::Docx),
            "missing required part: word/document.xml");
  EXPECT_EQ(error_of(testing::zip_of({{"docProps/app.xml", "<x/>"}}), Format::Pptx),
            "missing required part: ppt/presentation.xml");
  EXPECT_EQ(error_of(testing::zip_of({{"docProps/app.xml", "<x/>"}}), Format::Xlsx),
            "missing required part: xl/workbook.xml");
}

// A local header may disagree with the central directory in what reading
// never uses (times, extra fields, the version needed, sizes left to a
// data descriptor); an archive whose headers disagree in what reading
// relies on is refused, whichever of the two a reader would trust.
TEST(Hostile, LocalHeadersDisagreeingWithTheCentralDirectory) {
  const std::string document = kDocumentHead + "<w:p><w:r><w:t>Read</w:t></w:r></w:p>" + kDocumentTail;
  auto archive = [&](const LocalDifference& difference) {
    return ZipWriter()
        .add("[Content_Types].xml", "<Types/>")
        .add("word/document.xml", document)
        .differ(difference)
        .add("docProps/app.xml", "<Properties/>")
        .finish();
  };
  const std::string inconsistent = "malformed document (ZIP archive): zip archive inconsistent";
  struct Case {
    const char* what;
    void (*differ)(LocalDifference&);
    std::string outcome;
  } cases[] = {
      {"another time", [](LocalDifference& d) { d.time = 0x6d2e, d.date = 0x5a91; }, "Read\n"},
      {"an extra field of its own",
       [](LocalDifference& d) { d.extra = std::string("UT\x05\x00\x01", 5) + std::string("\x10\x20\x30\x40", 4); },
       "Read\n"},
      {"another version needed", [](LocalDifference& d) { d.version = 45; }, "Read\n"},
      {"sizes left to a data descriptor", [](LocalDifference& d) { d.flags = 8, d.crc = 0, d.compressed = 0, d.size = 0; },
       "Read\n"},
      {"another name", [](LocalDifference& d) { d.name = "word/document.xmm"; }, inconsistent},
      {"another compressed size", [](LocalDifference& d) { d.compressed = 3; }, inconsistent},
      {"another size", [](LocalDifference& d) { d.size = 1; }, inconsistent},
      {"another checksum", [](LocalDifference& d) { d.crc = 0x12345678; }, inconsistent},
      {"another method", [](LocalDifference& d) { d.method = 0; }, inconsistent},
      {"an offset that misses the header", [](LocalDifference& d) { d.offset_shift = 2; }, inconsistent},
      {"an offset into the entry before", [](LocalDifference& d) { d.offset_shift = -12; }, inconsistent},
  };
  for (const Case& c : cases) {
    LocalDifference difference;
    c.differ(difference);
    std::string bytes = archive(difference);
    try {
      EXPECT_EQ(convert_document(bytes, Format::Docx), c.outcome) << c.what;
    } catch (const ConvertError& e) {
      EXPECT_EQ(e.what(), c.outcome) << c.what;
    }
  }
  // The caps hold for an archive read despite its headers.
  ZipWriter many;
  LocalDifference later;
  later.time = 1;
  for (int i = 0; i < 10'001; ++i) many.add(std::to_string(i), "").differ(later);
  EXPECT_EQ(error_of(many.finish(), Format::Docx), "resource limit exceeded (archive entries): 10001, at most 10000");
}

TEST(Hostile, EncryptedFiles) {
  // Office programs keep a password-protected package inside a compound file.
  std::string package = compound_file({{"EncryptionInfo", std::string(64, '\x04')},
                                       {"EncryptedPackage", std::string(5000, '\x7F')}});
  for (Format f : {Format::Docx, Format::Xlsx, Format::Pptx, Format::Xlsb, Format::Doc})
    EXPECT_EQ(error_of(package, f), "document is encrypted") << format_extension(f);
  // The ZIP entry's own encryption flag.
  std::string flagged = ZipWriter().add("word/document.xml", "secret", true, true).finish();
  EXPECT_EQ(error_of(flagged, Format::Docx), "document is encrypted");

  // Word's header with its encrypted flag, Excel's password record,
  // PowerPoint's current-user token for an encrypted document.
  std::string word(512, '\0');
  word[0] = '\xEC', word[1] = '\xA5', word[11] = 0x01;
  EXPECT_EQ(error_of(compound_file({{"WordDocument", word}}), Format::Doc), "document is encrypted");
  std::string workbook = std::string("\x09\x08\x10\x00", 4) + std::string(16, '\0') +
                         std::string("\x2F\x00\x02\x00\x00\x00", 6);
  EXPECT_EQ(error_of(compound_file({{"Workbook", workbook}}), Format::Xls), "document is encrypted");
  std::string user(20, '\0');
  user[12] = '\xDF', user[13] = '\xC4', user[14] = '\xD1', user[15] = '\xF3';
  for (Format f : {Format::Ppt, Format::Pps, Format::Pot})
    EXPECT_EQ(error_of(compound_file({{"Current User", user}, {"PowerPoint Document", "x"}}), f),
              "document is encrypted");
  // A compound file under an OOXML name that is not an encrypted package.
  EXPECT_EQ(error_of(compound_file({{"WordDocument", word.substr(0, 10)}}), Format::Docx),
            "malformed document (ZIP archive): not a zip archive");
}

TEST(Hostile, LegacyFormatsWithoutLibreOffice) {
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(error_of(compound_file({{"WordDocument", std::string(512, '\0')}}), Format::Doc),
            "unsupported input: doc files need LibreOffice, which is not installed");
  // RTF has a reader of its own.
  EXPECT_EQ(convert_document("{\\rtf1 text}", Format::Rtf), "text\n");
}

TEST(Hostile, PlainTextUnderABinaryFormatsNameIsRefusedAtOnce) {
  // Before LibreOffice is looked for, let alone started.
  setenv("PATH", "/nonexistent", 1);
  std::string long_text(4095, 'a');
  struct Case {
    std::string bytes;
    Format format;
  } texts[] = {
      {"msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n", Format::Pot},
      {"", Format::Pot},
      {"\xEF\xBB\xBF# 翻译模板\r\n\tmsgid \"保存\"\f\n", Format::Ppt},
      {std::string("\xFF\xFE#\0 \0", 6), Format::Pps},
      {"{\\rtf1 saved under the wrong name}", Format::Doc},
      {"<html><table><tr><td>1</td></tr></table></html>", Format::Xls},
      // A character cut by the end of the sample.
      {long_text + "保存", Format::Xlsb},
  };
  for (const Case& c : texts)
    EXPECT_EQ(error_of(c.bytes, c.format),
              "unsupported input: plain text in a ." + std::string(format_extension(c.format)) + " file")
        << c.bytes.substr(0, 40);
  // Control characters, or bytes that are no UTF-8, are not text.
  for (std::string binary : {std::string("abc\x01" "def"), std::string("abc\x7f"), std::string("caf\xE9 au lait")})
    EXPECT_EQ(error_of(binary, Format::Pot), "unsupported input: pot files need LibreOffice, which is not installed");
}

}  // namespace
}  // namespace quillnest::convert
