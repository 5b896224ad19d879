// EPUB books to Markdown: the package document named by the container,
// its spine in order, each XHTML item through the HTML converter. Pictures
// inside the book go with the Markdown; links between the book's own items
// lead to the heading they reach in the note, those to a note become its
// footnote (numbered through the book, the definitions at the end); links
// and pictures elsewhere are kept. An item encrypted for rights management makes the book
// "encrypted"; obfuscated fonts do not matter.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "convert/convert_error.hpp"
#include "convert/html/html_to_markdown.hpp"
#include "convert/ooxml/package.hpp"
#include "convert/readers.hpp"
#include "convert/text/encoding.hpp"
#include "convert/xml/xml_stream.hpp"
#include "convert/zip/zip_archive.hpp"
#include "text/ascii.hpp"

namespace quillnest::convert {

namespace {

using Node = XmlStream::Node;

constexpr std::string_view kContainer = "META-INF/container.xml";

std::string package_document(ZipArchive& zip) {
  if (!zip.contains(kContainer)) throw ConvertError::missing_part(kContainer);
  std::string container = zip.read(kContainer);
  XmlStream x(container, std::string(kContainer), zip.budget());
  std::string path;
  while (x.next()) {
    if (x.node() != Node::Start || !x.is(Ns::Container, "rootfile")) continue;
    std::string full = x.attribute("full-path");
    if (path.empty() || x.attribute("media-type") == "application/oebps-package+xml") path = full;
    if (x.attribute("media-type") == "application/oebps-package+xml") break;
  }
  if (path.empty()) throw ConvertError::malformed(kContainer, "no package document named");
  return resolve_part("", path);
}

// The parts encrypted for rights management; fonts obfuscated so that
// they travel with the book only are not.
std::set<std::string> encrypted_parts(ZipArchive& zip) {
  std::set<std::string> out;
  std::optional<std::string> xml = zip.read_if_present("META-INF/encryption.xml");
  if (!xml) return out;
  XmlStream x(*xml, "META-INF/encryption.xml", zip.budget());
  std::string algorithm;
  while (x.next()) {
    if (x.node() != Node::Start || x.ns() != Ns::XmlEnc) continue;
    if (x.name() == "EncryptionMethod") {
      algorithm = x.attribute("Algorithm");
    } else if (x.name() == "CipherReference") {
      if (algorithm != "http://www.idpf.org/2008/embedding" && algorithm != "http://ns.adobe.com/pdf/enc#RC")
        out.insert(resolve_part("", x.attribute("URI")));
    }
  }
  return out;
}

struct Item {
  std::string id, path, media_type;
};

std::vector<Item> spine(ZipArchive& zip, const std::string& opf) {
  if (!zip.contains(opf)) throw ConvertError::missing_part(opf);
  std::vector<Item> manifest;
  std::vector<std::string> order;
  ZipEntryStream entry = zip.open(opf);
  XmlStream x(entry, zip.budget());
  while (x.next()) {
    if (x.node() != Node::Start || x.ns() != Ns::Opf) continue;
    if (x.name() == "item")
      manifest.push_back({x.attribute("id"), resolve_part(opf, x.attribute("href")), text::lower_ascii(x.attribute("media-type"))});
    else if (x.name() == "itemref")
      order.push_back(x.attribute("idref"));
  }
  std::vector<Item> out;
  for (const std::string& id : order) {
    for (const Item& item : manifest)
      if (item.id == id) out.push_back(item);
  }
  zip.budget().add_items(out.size());
  return out;
}

// XHTML is XML: a byte-order mark or the XML declaration names its encoding.
std::string decode_item(std::string_view bytes) {
  if (auto bom = sniff_byte_order_mark(bytes)) return decode(bytes.substr(bom->length), bom->encoding).text;
  if (bytes.starts_with("<?xml")) {
    std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    size_t at = declaration.find("encoding=");
    if (at != std::string_view::npos && at + 10 < declaration.size()) {
      char quote = declaration[at + 9];
      size_t end = declaration.find(quote, at + 10);
      if (end != std::string_view::npos) {
        auto encoding = encoding_for_label(declaration.substr(at + 10, end - at - 10));
        if (encoding && *encoding != "UTF-8") return decode(bytes, *encoding).text;
      }
    }
  }
  return decode_utf8_lossy(bytes);
}

bool leaves_the_book(std::string_view target) {
  std::string lower = text::lower_ascii(target.substr(0, 8));
  return lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("mailto:") ||
         lower.starts_with("data:");
}

bool is_chapter(const Item& item) {
  return item.media_type == "application/xhtml+xml" || item.media_type == "text/html";
}

}  // namespace

std::string read_epub(std::string_view bytes, Format, Budget& budget, Pictures& pictures) {
  ZipArchive zip(bytes, budget);
  std::string opf = package_document(zip);
  std::set<std::string> encrypted = encrypted_parts(zip);
  std::vector<Item> items = spine(zip, opf);
  for (const Item& item : items)
    if (encrypted.contains(item.path)) throw ConvertError::encrypted();

  HtmlOptions options;
  const Item* current = nullptr;
  // Where a target inside the book lies: its chapter and the id in it;
  // none for a target elsewhere.
  auto place_from = [&](const std::string& from) {
    return [from](std::string_view target) -> std::optional<NotePlace> {
      if (leaves_the_book(target) || target.find(':') != std::string_view::npos) return std::nullopt;
      size_t hash = target.find('#');
      if (hash == std::string_view::npos) return std::nullopt;
      std::string_view path = target.substr(0, hash);
      return NotePlace{path.empty() ? from : resolve_part(from, path), std::string(target.substr(hash + 1))};
    };
  };
  // Every chapter's outline first: a link may lead to a later one, and
  // the headings of all are one note's.
  std::map<std::string, PageAnchors, std::less<>> anchors;
  HeadingNames heading_names;
  NoteIndex notes;
  options.heading_names = &heading_names;
  for (const Item& item : items) {
    if (!is_chapter(item) || anchors.contains(item.path)) continue;
    if (!zip.contains(item.path)) throw ConvertError::missing_part(item.path);
    options.xhtml = item.media_type == "application/xhtml+xml";
    PageOutline outline = html_outline(decode_item(zip.read(item.path)), budget, options);
    anchors[item.path] = std::move(outline.anchors);
    notes.add_page(item.path, std::move(outline.notes), place_from(item.path));
  }
  notes.number();
  options.heading_names = nullptr;
  options.notes = &notes;
  // A target inside the book: the anchor of the heading it reaches; none
  // when it reaches no chapter (a style sheet, a page not in the spine).
  options.rewrite_target = [&](std::string_view target, bool) -> std::string {
    if (leaves_the_book(target)) return std::string(target);
    if (target.find(':') != std::string_view::npos) return {};
    size_t hash = target.find('#');
    std::string_view path = target.substr(0, hash);
    std::string_view fragment = hash == std::string_view::npos ? "" : target.substr(hash + 1);
    auto chapter = anchors.find(path.empty() ? current->path : resolve_part(current->path, path));
    if (chapter == anchors.end()) return {};
    std::string anchor = chapter->second.first;
    if (!fragment.empty()) {
      auto at = chapter->second.by_id.find(fragment);
      if (at == chapter->second.by_id.end()) at = chapter->second.by_id.find(text::percent_decoded(fragment));
      anchor = at == chapter->second.by_id.end() ? std::string() : at->second;
    }
    return anchor.empty() ? std::string() : "#" + anchor;
  };
  options.picture = [&](std::string_view src, std::string_view alt) -> std::optional<std::string> {
    if (src.find(':') != std::string_view::npos) return std::nullopt;
    return pictures.add_part(zip, resolve_part(current->path, src.substr(0, src.find_first_of("?#"))), alt);
  };
  std::string out;
  for (const Item& item : items) {
    current = &item;
    if (!is_chapter(item)) continue;
    budget.check_time();
    options.xhtml = item.media_type == "application/xhtml+xml";
    options.anchors = &anchors[item.path];
    options.page = item.path;
    options.place = place_from(item.path);
    std::string markdown = html_to_markdown(decode_item(zip.read(item.path)), budget, options);
    if (markdown.empty()) continue;
    if (!out.empty()) out += '\n';
    out += markdown;
  }
  std::string definitions = notes.definitions();
  if (!definitions.empty()) out += (out.empty() ? "" : "\n") + definitions + "\n";
  return out;
}

}  // namespace quillnest::convert
