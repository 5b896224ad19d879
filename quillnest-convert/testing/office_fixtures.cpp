#include "office_fixtures.hpp"

namespace quillnest::convert::testing {

namespace {

constexpr std::string_view kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

std::string rels_part(std::string_view relationships) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"") +
         std::string(kRelsNs) + "\">" + std::string(relationships) + "</Relationships>";
}

std::string relationship(std::string_view id, std::string_view type, std::string_view target) {
  return "<Relationship Id=\"" + std::string(id) +
         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + std::string(type) +
         "\" Target=\"" + std::string(target) + "\"/>";
}

std::string content_types(std::string_view overrides) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
         std::string(overrides) + "</Types>";
}

std::string package_rels(std::string_view main) {
  return rels_part("<Relationship Id=\"rId1\" Type=\"" + std::string(kOfficeDocumentRel) + "\" Target=\"" +
                   std::string(main) + "\"/>");
}

}  // namespace

const char* const kWordNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";

const char* const kSlideNamespaces =
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";

const char* const kSheetNamespaces =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

const char* const kOdfNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\"";

std::string docx_package(std::string_view document, std::string_view rels, const std::vector<Part>& parts) {
  std::vector<Part> all = {
      {"[Content_Types].xml",
       content_types("<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                     "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>")},
      {"_rels/.rels", package_rels("word/document.xml")},
      {"word/document.xml", std::string(document)},
  };
  std::string document_rels(rels);
  for (const Part& p : parts) {
    if (p.name == "word/styles.xml") document_rels += relationship("rIdStyles", "styles", "styles.xml");
    else if (p.name == "word/numbering.xml") document_rels += relationship("rIdNumbering", "numbering", "numbering.xml");
    else if (p.name == "word/footnotes.xml") document_rels += relationship("rIdFootnotes", "footnotes", "footnotes.xml");
    else if (p.name == "word/endnotes.xml") document_rels += relationship("rIdEndnotes", "endnotes", "endnotes.xml");
  }
  all.push_back({"word/_rels/document.xml.rels", rels_part(document_rels)});
  all.insert(all.end(), parts.begin(), parts.end());
  return zip_of(all);
}

std::string docx(std::string_view body, std::string_view rels, const std::vector<Part>& parts) {
  return docx_package("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document " +
                          std::string(kWordNamespaces) + "><w:body>" + std::string(body) + "</w:body></w:document>",
                      rels, parts);
}

std::string diagram_data(const std::vector<DiagramPoint>& outline) {
  auto text = [](const std::string& t) {
    return "<dgm:t><a:bodyPr/><a:lstStyle/><a:p>" + (t.empty() ? "" : "<a:r><a:rPr lang=\"en-US\"/><a:t>" + t + "</a:t></a:r>") +
           "</a:p></dgm:t>";
  };
  std::string points = "<dgm:pt modelId=\"{root}\" type=\"doc\"><dgm:prSet/><dgm:spPr/>" + text("") + "</dgm:pt>";
  std::string links;
  std::vector<std::string> parents = {"{root}"};
  std::vector<int> order = {0};
  for (size_t i = 0; i < outline.size(); ++i) {
    std::string id = "{p" + std::to_string(i) + "}", n = std::to_string(i);
    auto level = static_cast<size_t>(outline[i].level);
    parents.resize(level + 1);
    order.resize(level + 2, 0);
    points += "<dgm:pt modelId=\"" + id + "\"><dgm:prSet phldrT=\"[Text]\"/><dgm:spPr/>" + text(outline[i].text) +
              "</dgm:pt><dgm:pt modelId=\"{par" + n + "}\" type=\"parTrans\" cxnId=\"{c" + n + "}\"><dgm:prSet/>" +
              text("") + "</dgm:pt><dgm:pt modelId=\"{sib" + n + "}\" type=\"sibTrans\" cxnId=\"{c" + n + "}\"><dgm:prSet/>" +
              text("") + "</dgm:pt><dgm:pt modelId=\"{pres" + n + "}\" type=\"pres\"><dgm:prSet presName=\"node\"/>" +
              text(outline[i].text) + "</dgm:pt>";
    links = "<dgm:cxn modelId=\"{c" + n + "}\" srcId=\"" + parents[level] + "\" destId=\"" + id + "\" srcOrd=\"" +
            std::to_string(order[level]++) + "\" destOrd=\"0\" parTransId=\"{par" + n + "}\" sibTransId=\"{sib" + n +
            "}\"/><dgm:cxn modelId=\"{v" + n + "}\" type=\"presOf\" srcId=\"" + id + "\" destId=\"{pres" + n +
            "}\" srcOrd=\"0\" destOrd=\"0\"/>" + links;
    order[level + 1] = 0;
    parents.push_back(id);
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><dgm:dataModel "
         "xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dgm:ptLst>" +
         points + "</dgm:ptLst><dgm:cxnLst>" + links + "</dgm:cxnLst><dgm:bg/><dgm:whole/></dgm:dataModel>";
}

std::string pptx(const std::vector<Slide>& slides, const std::vector<Part>& extra) {
  std::string ids, presentation_rels, overrides;
  std::vector<Part> parts;
  for (size_t i = 0; i < slides.size(); ++i) {
    std::string n = std::to_string(i + 1);
    ids += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rIdSlide" + n + "\"/>";
    presentation_rels += relationship("rIdSlide" + n, "slide", "slides/slide" + n + ".xml");
    overrides += "<Override PartName=\"/ppt/slides/slide" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>";
    parts.push_back({"ppt/slides/slide" + n + ".xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:sld " + std::string(kSlideNamespaces) +
                         "><p:cSld><p:spTree>" + slides[i].shapes + "</p:spTree></p:cSld></p:sld>"});
    std::string slide_rels = slides[i].rels;
    if (!slides[i].notes.empty()) {
      slide_rels += relationship("rIdNotes", "notesSlide", "../notesSlides/notesSlide" + n + ".xml");
      parts.push_back({"ppt/notesSlides/notesSlide" + n + ".xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:notes " + std::string(kSlideNamespaces) +
                           "><p:cSld><p:spTree>" + slides[i].notes + "</p:spTree></p:cSld></p:notes>"});
    }
    parts.push_back({"ppt/slides/_rels/slide" + n + ".xml.rels", rels_part(slide_rels)});
  }
  std::vector<Part> all = {
      {"[Content_Types].xml",
       content_types("<Override PartName=\"/ppt/presentation.xml\" ContentType=\"application/"
                     "vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>" +
                     overrides)},
      {"_rels/.rels", package_rels("ppt/presentation.xml")},
      {"ppt/presentation.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:presentation " +
                                   std::string(kSlideNamespaces) + "><p:sldIdLst>" + ids +
                                   "</p:sldIdLst></p:presentation>"},
      {"ppt/_rels/presentation.xml.rels", rels_part(presentation_rels)},
  };
  all.insert(all.end(), parts.begin(), parts.end());
  all.insert(all.end(), extra.begin(), extra.end());
  return zip_of(all);
}

std::string xlsx(const std::vector<SheetXml>& sheets, const std::vector<std::string>& shared_strings,
                 std::string_view styles, bool date1904) {
  std::string list, workbook_rels, overrides;
  std::vector<Part> parts;
  for (size_t i = 0; i < sheets.size(); ++i) {
    std::string n = std::to_string(i + 1);
    list += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + n + "\" state=\"" + sheets[i].state +
            "\" r:id=\"rIdSheet" + n + "\"/>";
    workbook_rels += relationship("rIdSheet" + n, "worksheet", "worksheets/sheet" + n + ".xml");
    overrides += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    parts.push_back({"xl/worksheets/sheet" + n + ".xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " +
                                                             std::string(kSheetNamespaces) + "><sheetData>" +
                                                             sheets[i].rows + "</sheetData>" + sheets[i].after +
                                                             "</worksheet>"});
    if (!sheets[i].rels.empty())
      parts.push_back({"xl/worksheets/_rels/sheet" + n + ".xml.rels", rels_part(sheets[i].rels)});
  }
  if (!shared_strings.empty()) {
    std::string items;
    for (const std::string& s : shared_strings) items += "<si><t xml:space=\"preserve\">" + s + "</t></si>";
    workbook_rels += relationship("rIdStrings", "sharedStrings", "sharedStrings.xml");
    parts.push_back({"xl/sharedStrings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst " +
                                                 std::string(kSheetNamespaces) + " count=\"" +
                                                 std::to_string(shared_strings.size()) + "\">" + items + "</sst>"});
  }
  if (!styles.empty()) {
    workbook_rels += relationship("rIdStyles", "styles", "styles.xml");
    parts.push_back({"xl/styles.xml", std::string(styles)});
  }
  std::vector<Part> all = {
      {"[Content_Types].xml",
       content_types("<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                     "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>" +
                     overrides)},
      {"_rels/.rels", package_rels("xl/workbook.xml")},
      {"xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + std::string(kSheetNamespaces) +
                              ">" + (date1904 ? "<workbookPr date1904=\"1\"/>" : "") + "<sheets>" + list +
                              "</sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", rels_part(workbook_rels)},
  };
  all.insert(all.end(), parts.begin(), parts.end());
  return zip_of(all);
}

std::string odf_content(std::string_view kind, std::string_view body, std::string_view automatic_styles) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + std::string(kOdfNamespaces) +
         "><office:automatic-styles>" + std::string(automatic_styles) + "</office:automatic-styles><office:body><office:" +
         std::string(kind) + ">" + std::string(body) + "</office:" + std::string(kind) +
         "></office:body></office:document-content>";
}

std::string odf(std::string_view media_type, std::string_view content, std::string_view styles,
                std::string_view manifest_entries, const std::vector<Part>& extra) {
  std::string entries = manifest_entries.empty()
                            ? std::string("<manifest:file-entry manifest:full-path=\"content.xml\" "
                                          "manifest:media-type=\"text/xml\"/>")
                            : std::string(manifest_entries);
  ZipWriter w;
  w.add("mimetype", media_type, false);
  w.add("META-INF/manifest.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" +
            std::string(media_type) + "\"/>" + entries + "</manifest:manifest>");
  w.add("content.xml", content);
  if (!styles.empty()) w.add("styles.xml", styles);
  for (const Part& p : extra) w.add(p.name, p.data);
  return w.finish();
}

std::string epub(const std::vector<EpubItem>& items, const std::vector<Part>& extra) {
  std::string manifest, spine;
  for (const EpubItem& item : items) {
    manifest += "<item id=\"" + item.id + "\" href=\"" + item.href + "\" media-type=\"" + item.media_type + "\"/>";
    if (item.in_spine) spine += "<itemref idref=\"" + item.id + "\"/>";
  }
  ZipWriter w;
  w.add("mimetype", "application/epub+zip", false);
  w.add("META-INF/container.xml",
        "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
        "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles></container>");
  w.add("OEBPS/content.opf",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
        "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier "
        "id=\"id\">urn:uuid:0</dc:identifier><dc:title>Book</dc:title></metadata><manifest>" +
            manifest + "</manifest><spine>" + spine + "</spine></package>");
  for (const EpubItem& item : items) {
    // The manifest writes the name as a URL: "%20" for a space.
    std::string name = item.href;
    for (size_t at; (at = name.find("%20")) != std::string::npos;) name.replace(at, 3, " ");
    w.add("OEBPS/" + name, item.data);
  }
  for (const Part& p : extra) w.add(p.name, p.data);
  return w.finish();
}

std::string xhtml(std::string_view title, std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
         "<head><title>" + std::string(title) + "</title></head><body>" + std::string(body) + "</body></html>";
}

std::string rtf_escaped(std::string_view utf8) {
  std::string out;
  auto unit = [&](char32_t u) {
    out += "\\u" + std::to_string(u > 0x7FFF ? static_cast<int>(u) - 65536 : static_cast<int>(u)) + "\\'3f";
  };
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += utf8[i++];
      continue;
    }
    int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    char32_t cp = b & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<size_t>(length);
    if (cp > 0xFFFF) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

}  // namespace quillnest::convert::testing
