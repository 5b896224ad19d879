// Pictures inside documents: each format hands its pictures back with the
// Markdown, marked where they stood; the caller's targets link them in.
#include <gtest/gtest.h>

#include "convert/convert.hpp"
#include "office_fixtures.hpp"

namespace quillnest::convert {
namespace {

using namespace testing;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "png body";
const std::string kJpeg = "\xFF\xD8\xFF\xE0jpeg body";
const std::string kEmf = std::string("\x01\x00\x00\x00", 4) + "emf body";  // no note shows it

std::string rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
         type + "\" Target=\"" + target + "\"/>";
}

struct Expected {
  std::string markdown;  // with the targets "images/1.png", "images/2.jpg", ...
  std::vector<std::string> kinds;
  std::uint32_t left_out;
};

void expect_pictures(const std::string& bytes, Format format, const Expected& expected) {
  Conversion c = convert_with_pictures(bytes, format);
  std::vector<std::string> targets;
  std::vector<std::string> kinds;
  for (size_t i = 0; i < c.pictures.size(); ++i) {
    kinds.push_back(c.pictures[i].extension);
    targets.push_back("images/" + std::to_string(i + 1) + "." + c.pictures[i].extension);
  }
  EXPECT_EQ(kinds, expected.kinds) << format_extension(format);
  EXPECT_EQ(c.left_out, expected.left_out) << format_extension(format);
  EXPECT_EQ(place_pictures(c, targets), expected.markdown) << format_extension(format);
}

TEST(Pictures, EachFormatKeepsItsPicturesWhereTheyStood) {
  auto drawing = [](const std::string& alt, const std::string& id) {
    return "<w:r><w:drawing><wp:inline><wp:docPr id=\"1\" name=\"P\" descr=\"" + alt +
           "\"/><a:graphic><a:graphicData><a:blip r:embed=\"" + id +
           "\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
  };
  std::string body = "<w:p><w:r><w:t xml:space=\"preserve\">See </w:t></w:r>" + drawing("Sales *chart*", "rIdA") +
                     "</w:p><w:p>" + drawing("Old clip art", "rIdB") + drawing("Lost", "rIdGone") +
                     "</w:p><w:tbl><w:tr><w:tc><w:p>" + drawing("Cell photo", "rIdC") + "</w:p></w:tc></w:tr></w:tbl>";
  std::string rels = rel("rIdA", "image", "media/image1.png") + rel("rIdB", "image", "media/image2.emf") +
                     rel("rIdC", "image", "media/image3.jpeg") + rel("rIdGone", "image", "media/none.png");
  expect_pictures(docx(body, rels, {{"word/media/image1.png", kPng}, {"word/media/image2.emf", kEmf},
                                    {"word/media/image3.jpeg", kJpeg}}),
                  Format::Docx,
                  {"See ![Sales \\*chart\\*](images/1.png)\n\nOld clip artLost\n\n| ![Cell photo](images/2.jpg) |\n"
                   "| --- |\n\n（2 张图片未能保存）\n",
                   {"png", "jpg"},
                   2});

  std::string text = "<text:p>Before <draw:frame><draw:image xlink:href=\"Pictures/1.png\"/>"
                     "<draw:image xlink:href=\"Pictures/1.emf\"/><svg:title>A photo</svg:title></draw:frame> after</text:p>";
  expect_pictures(odf("application/vnd.oasis.opendocument.text", odf_content("text", text), "", "",
                      {{"Pictures/1.png", kPng}, {"Pictures/1.emf", kEmf}}),
                  Format::Odt, {"Before ![A photo](images/1.png) after\n", {"png"}, 0});
  // A slide's picture, and one anchored to the page of a text document.
  std::string page = "<draw:page><draw:frame><draw:image xlink:href=\"Pictures/1.png\"/><svg:title>Slide photo</svg:title>"
                     "</draw:frame><draw:frame><draw:image xlink:href=\"Pictures/1.emf\"/><svg:desc>Clip art</svg:desc>"
                     "</draw:frame></draw:page>";
  expect_pictures(odf("application/vnd.oasis.opendocument.presentation", odf_content("presentation", page), "", "",
                      {{"Pictures/1.png", kPng}, {"Pictures/1.emf", kEmf}}),
                  Format::Odp, {"![Slide photo](images/1.png)\n\nClip art\n\n（1 张图片未能保存）\n", {"png"}, 1});
  std::string anchored = "<text:p>Text</text:p><draw:frame text:anchor-type=\"page\"><draw:image xlink:href=\"Pictures/1.png\"/>"
                         "</draw:frame>";
  expect_pictures(odf("application/vnd.oasis.opendocument.text", odf_content("text", anchored), "", "",
                      {{"Pictures/1.png", kPng}}),
                  Format::Odt, {"Text\n\n![](images/1.png)\n", {"png"}, 0});

  std::string pic = "<p:pic><p:nvPicPr><p:cNvPr id=\"4\" name=\"Picture\" descr=\"Team photo\"/></p:nvPicPr>"
                    "<p:blipFill><a:blip r:embed=\"rIdPic\"/></p:blipFill></p:pic>";
  std::vector<Slide> slides = {{pic, rel("rIdPic", "image", "../media/image1.jpeg")}};
  expect_pictures(pptx(slides, {{"ppt/media/image1.jpeg", kJpeg}}), Format::Pptx,
                  {"![Team photo](images/1.jpg)\n", {"jpg"}, 0});

  std::vector<EpubItem> items = {
      {"c1", "Text/c1.xhtml", "application/xhtml+xml",
       xhtml("One", "<p>Cover: <img src=\"../Images/cover%201.png\" alt=\"The cover\"/> and "
                    "<img src=\"https://example.com/x.png\" alt=\"web\"/> <img src=\"../Images/missing.png\" alt=\"gone\"/></p>")},
      {"img", "Images/cover 1.png", "image/png", kPng, false},
  };
  expect_pictures(epub(items), Format::Epub,
                  {"Cover: ![The cover](images/1.png) and ![web](https://example.com/x.png) gone\n\n（1 张图片未能保存）\n",
                   {"png"},
                   1});
}

// Pictures in the older drawing markup, and the pictures an embedded
// object (a worksheet, a formula of an older editor) shows in its place,
// are kept like any other, or counted when no note can show them.
TEST(Pictures, OldStylePicturesAndThePicturesOfEmbeddedObjects) {
  const std::string vml = "<w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">";
  const std::string object = "<w:object xmlns:v=\"urn:schemas-microsoft-com:vml\" "
                             "xmlns:o=\"urn:schemas-microsoft-com:office:office\">";
  std::string body =
      "<w:p><w:r><w:t xml:space=\"preserve\">Logo: </w:t></w:r><w:r>" + vml + "<v:shape id=\"_x0000_i1025\" "
      "alt=\"The *logo*\" style=\"width:20pt\"><v:imagedata r:id=\"rIdJpeg\" o:title=\"\"/></v:shape></w:pict></w:r></w:p>"
      "<w:p><w:r>" + vml + "<v:shape><v:imagedata r:id=\"rIdPng\" o:title=\"Titled\"/></v:shape></w:pict></w:r>"
      "<w:r>" + vml + "<v:rect style=\"width:20pt\"/></w:pict></w:r></w:p>"
      "<w:p><w:r><w:t xml:space=\"preserve\">Sheet: </w:t></w:r><w:r>" + object +
      "<v:shape id=\"_x0000_i1026\"><v:imagedata r:id=\"rIdPreview\" o:title=\"\"/></v:shape>"
      "<o:OLEObject Type=\"Embed\" ProgID=\"Excel.Sheet.12\" ShapeID=\"_x0000_i1026\" r:id=\"rIdOle\"/></w:object></w:r>"
      "<w:r>" + object + "<v:shape><v:imagedata r:id=\"rIdFormula\"/></v:shape>"
      "<o:OLEObject Type=\"Embed\" ProgID=\"Equation.3\" r:id=\"rIdOle\"/></w:object></w:r></w:p>";
  std::string rels = rel("rIdJpeg", "image", "media/image1.jpeg") + rel("rIdPng", "image", "media/image2.png") +
                     rel("rIdPreview", "image", "media/image3.png") + rel("rIdFormula", "image", "media/image4.wmf") +
                     rel("rIdOle", "oleObject", "embeddings/sheet.xlsx");
  expect_pictures(docx(body, rels, {{"word/media/image1.jpeg", kJpeg}, {"word/media/image2.png", kPng},
                                    {"word/media/image3.png", kPng}, {"word/media/image4.wmf", kEmf},
                                    {"word/embeddings/sheet.xlsx", "PK"}}),
                  Format::Docx,
                  {"Logo: ![The \\*logo\\*](images/1.jpg)\n\n![Titled](images/2.png)\n\nSheet: ![](images/3.png)\n\n"
                   "（1 张图片未能保存）\n",
                   {"jpg", "png", "png"},
                   1});

  // A slide's object: the picture its fallback holds for readers that
  // cannot show the object itself.
  std::string slide_object =
      "<p:graphicFrame><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/presentationml/2006/ole\">"
      "<mc:AlternateContent><mc:Choice Requires=\"v\"><p:oleObj spid=\"_x0000_s1026\" name=\"Worksheet\" r:id=\"rIdOle\">"
      "<p:embed/></p:oleObj></mc:Choice><mc:Fallback><p:oleObj name=\"Worksheet\" r:id=\"rIdOle\"><p:embed/>"
      "<p:pic><p:nvPicPr><p:cNvPr id=\"0\" name=\"\"/></p:nvPicPr><p:blipFill><a:blip r:embed=\"rIdPreview\"/>"
      "</p:blipFill></p:pic></p:oleObj></mc:Fallback></mc:AlternateContent></a:graphicData></a:graphic></p:graphicFrame>";
  std::vector<Slide> slides = {{slide_object, rel("rIdPreview", "image", "../media/image1.png") +
                                            rel("rIdOle", "oleObject", "../embeddings/sheet.xlsx"), ""}};
  expect_pictures(pptx(slides, {{"ppt/media/image1.png", kPng}}), Format::Pptx, {"![](images/1.png)\n", {"png"}, 0});
}

TEST(Pictures, AStoreThatFailsLeavesTheAltTextAndTheCount) {
  std::string body = "<w:p><w:r><w:drawing><wp:inline><wp:docPr id=\"1\" name=\"P\" descr=\"Kept\"/><a:graphic>"
                     "<a:graphicData><a:blip r:embed=\"rIdA\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>"
                     "<w:r><w:drawing><wp:inline><wp:docPr id=\"2\" name=\"P\" descr=\"Unwritten\"/><a:graphic>"
                     "<a:graphicData><a:blip r:embed=\"rIdA\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
  Conversion c = convert_with_pictures(docx(body, rel("rIdA", "image", "media/a.png"), {{"word/media/a.png", kPng}}),
                                       Format::Docx);
  ASSERT_EQ(c.pictures.size(), 2u);
  EXPECT_EQ(c.pictures[0].bytes, kPng);
  EXPECT_EQ(place_pictures(c, {"images/paste-1.png", ""}), "![Kept](images/paste-1.png)Unwritten\n\n（1 张图片未能保存）\n");
  // Without a store, the text alone: nothing was meant to be kept.
  EXPECT_EQ(pictures_as_text(c), "KeptUnwritten\n");
}

TEST(Pictures, TypesAndSizes) {
  EXPECT_EQ(picture_extension(kPng), "png");
  EXPECT_EQ(picture_extension(kJpeg), "jpg");
  EXPECT_EQ(picture_extension("GIF89a..."), "gif");
  EXPECT_EQ(picture_extension(std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16)), "webp");
  EXPECT_EQ(picture_extension("<?xml version=\"1.0\"?><!-- c --><SVG xmlns=\"http://www.w3.org/2000/svg\"/>"), "svg");
  EXPECT_EQ(picture_extension(kEmf), "");
  EXPECT_EQ(picture_extension("BM...."), "");
  Pictures pictures;
  EXPECT_EQ(pictures.add(kPng + std::string(kMaxPictureBytes, 'x'), "too *big*"), "too \\*big\\*");
  EXPECT_EQ(pictures.left_out_count(), 1u);
  EXPECT_TRUE(pictures.list().empty());
}

}  // namespace
}  // namespace quillnest::convert
