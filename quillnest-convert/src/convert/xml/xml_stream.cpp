#include "convert/xml/xml_stream.hpp"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "convert/convert_error.hpp"
#include "convert/zip/zip_archive.hpp"

namespace quillnest::convert {

namespace {

struct KnownNamespace {
  std::string_view uri;
  Ns ns;
};

constexpr std::array<KnownNamespace, 40> kNamespaces{{
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", Ns::Word},
    {"http://purl.oclc.org/ooxml/wordprocessingml/main", Ns::Word},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", Ns::Drawing},
    {"http://purl.oclc.org/ooxml/drawingml/main", Ns::Drawing},
    {"http://schemas.openxmlformats.org/presentationml/2006/main", Ns::Presentation},
    {"http://purl.oclc.org/ooxml/presentationml/main", Ns::Presentation},
    {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", Ns::Sheet},
    {"http://purl.oclc.org/ooxml/spreadsheetml/main", Ns::Sheet},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", Ns::OfficeRel},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships", Ns::OfficeRel},
    {"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing", Ns::WordDrawing},
    {"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing", Ns::WordDrawing},
    {"http://schemas.openxmlformats.org/markup-compatibility/2006", Ns::Compat},
    {"http://schemas.openxmlformats.org/officeDocument/2006/math", Ns::Math},
    {"http://purl.oclc.org/ooxml/officeDocument/math", Ns::Math},
    {"http://schemas.openxmlformats.org/package/2006/relationships", Ns::PackageRel},
    {"http://schemas.openxmlformats.org/drawingml/2006/chart", Ns::Chart},
    {"http://purl.oclc.org/ooxml/drawingml/chart", Ns::Chart},
    {"http://schemas.openxmlformats.org/drawingml/2006/diagram", Ns::Diagram},
    {"http://purl.oclc.org/ooxml/drawingml/diagram", Ns::Diagram},
    {"urn:schemas-microsoft-com:vml", Ns::Vml},
    {"urn:schemas-microsoft-com:office:office", Ns::VmlOffice},
    {"urn:oasis:names:tc:opendocument:xmlns:office:1.0", Ns::Office},
    {"urn:oasis:names:tc:opendocument:xmlns:text:1.0", Ns::Text},
    {"urn:oasis:names:tc:opendocument:xmlns:table:1.0", Ns::Table},
    {"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0", Ns::Draw},
    {"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0", Ns::PresentationOdf},
    {"urn:oasis:names:tc:opendocument:xmlns:chart:1.0", Ns::ChartOdf},
    {"urn:oasis:names:tc:opendocument:xmlns:style:1.0", Ns::Style},
    {"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0", Ns::Fo},
    {"http://www.w3.org/1999/xlink", Ns::XLink},
    {"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0", Ns::Svg},
    {"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0", Ns::Manifest},
    {"urn:oasis:names:tc:opendocument:xmlns:container", Ns::Container},
    {"http://www.idpf.org/2007/opf", Ns::Opf},
    {"http://www.w3.org/2001/04/xmlenc#", Ns::XmlEnc},
    {"http://www.w3.org/1998/Math/MathML", Ns::MathMl},
    {"http://purl.org/dc/elements/1.1/", Ns::Other},
    {"http://www.w3.org/XML/1998/namespace", Ns::Other},
    {"", Ns::Other},
}};

std::string_view view(const xmlChar* s) { return s ? std::string_view(reinterpret_cast<const char*>(s)) : ""; }

void init_libxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// libxml2 refuses to nest elements past this depth without XML_PARSE_HUGE,
// which is never given: its own check may fire before the reader hands us
// the element that would pass the budget's.
constexpr std::string_view kLibxmlDepthError = "Excessive depth in document";

}  // namespace

struct XmlStreamCallbacks {
  static int read(void* context, char* buffer, int size) {
    auto* self = static_cast<XmlStream*>(context);
    try {
      size_t n;
      if (self->entry_) {
        n = self->entry_->read(buffer, static_cast<size_t>(size));
      } else {
        n = std::min(self->memory_.size(), static_cast<size_t>(size));
        std::memcpy(buffer, self->memory_.data(), n);
        self->memory_.remove_prefix(n);
      }
      if (self->in_prolog_ && !self->scan_prolog(std::string_view(buffer, n)))
        throw ConvertError::malformed(self->part_, "document type declarations are not allowed");
      return static_cast<int>(n);
    } catch (...) {
      self->source_error_ = std::current_exception();
      return -1;
    }
  }
  static int close(void*) { return 0; }
  static void error(void* context, xmlErrorPtr error) {
    auto* self = static_cast<XmlStream*>(context);
    if (!error || error->level < XML_ERR_ERROR || !self->parse_error_.empty()) return;
    std::string_view message = view(reinterpret_cast<const xmlChar*>(error->message));
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.remove_suffix(1);
    if (message.starts_with(kLibxmlDepthError)) self->depth_error_ = true;
    self->parse_error_ = "line " + std::to_string(error->line) + ": " + std::string(message);
  }
};

bool XmlStream::scan_prolog(std::string_view chunk) {
  std::string text = prolog_carry_ + std::string(chunk);
  size_t i = 0;
  while ((i = text.find('<', i)) != std::string::npos) {
    if (i + 4 > text.size()) break;  // decided with the next chunk
    if (text[i + 1] == '!' && text.compare(i + 2, 2, "--") != 0) return false;
    if (text[i + 1] != '!' && text[i + 1] != '?') {
      in_prolog_ = false;  // the root element: no declaration can follow
      return true;
    }
    ++i;
  }
  size_t keep = i == std::string::npos ? 0 : text.size() - i;
  prolog_carry_ = text.substr(text.size() - keep);
  return true;
}

XmlStream::XmlStream(ZipEntryStream& entry, Budget& budget) : entry_(&entry), part_(entry.name()), budget_(budget) {
  open();
}

XmlStream::XmlStream(std::string_view xml, std::string name, Budget& budget)
    : memory_(xml), part_(std::move(name)), budget_(budget) {
  open();
}

void XmlStream::open() {
  init_libxml();
  // No DTD loading, no entity substitution, no network; CDATA as text.
  int options = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_COMPACT | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
  reader_ = xmlReaderForIO(XmlStreamCallbacks::read, XmlStreamCallbacks::close, this, nullptr, nullptr, options);
  if (!reader_) throw ConvertError::resource_limit("memory", "out of memory");
  xmlTextReaderSetStructuredErrorHandler(reader_, XmlStreamCallbacks::error, this);
}

XmlStream::~XmlStream() {
  if (reader_) xmlFreeTextReader(reader_);
}

void XmlStream::fail() {
  if (source_error_) std::rethrow_exception(source_error_);
  if (depth_error_)
    throw ConvertError::resource_limit("nesting depth", "more than " + std::to_string(budget_.limits().max_depth));
  throw ConvertError::malformed(part_, parse_error_.empty() ? "unreadable XML" : parse_error_);
}

bool XmlStream::next() {
  int status = skipped_ ? xmlTextReaderNext(reader_) : xmlTextReaderRead(reader_);
  skipped_ = false;
  if (status < 0 || source_error_ || !parse_error_.empty()) fail();
  if (status == 0) return false;
  switch (xmlTextReaderNodeType(reader_)) {
    case XML_READER_TYPE_ELEMENT:
      node_ = Node::Start;
      empty_ = xmlTextReaderIsEmptyElement(reader_) == 1;
      budget_.check_depth(static_cast<std::uint64_t>(depth()) + 1);
      budget_.tick();
      break;
    case XML_READER_TYPE_END_ELEMENT:
      node_ = Node::End;
      break;
    case XML_READER_TYPE_TEXT: case XML_READER_TYPE_CDATA: case XML_READER_TYPE_WHITESPACE:
    case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
      node_ = Node::Text;
      break;
    case XML_READER_TYPE_DOCUMENT_TYPE: case XML_READER_TYPE_ENTITY_REFERENCE: case XML_READER_TYPE_ENTITY:
      throw ConvertError::malformed(part_, "document type declarations are not allowed");
    default:
      node_ = Node::Other;
      break;
  }
  return true;
}

std::string_view XmlStream::name() const { return view(xmlTextReaderConstLocalName(reader_)); }

Ns XmlStream::classify(const unsigned char* uri) const {
  for (const auto& [known, ns] : known_)
    if (known == uri) return ns;
  Ns found = Ns::Other;
  std::string_view text = view(uri);
  for (const KnownNamespace& k : kNamespaces)
    if (k.uri == text) found = k.ns;
  // The reader's names are interned: the same namespace comes back as the
  // same pointer, so the table is only searched once for each.
  if (known_.size() < 64) known_.emplace_back(uri, found);
  return found;
}

Ns XmlStream::ns() const { return classify(xmlTextReaderConstNamespaceUri(reader_)); }

int XmlStream::depth() const { return xmlTextReaderDepth(reader_); }

std::string_view XmlStream::text() const { return view(xmlTextReaderConstValue(reader_)); }

std::string XmlStream::attribute(Ns ns, std::string_view name) const {
  std::string value;
  if (xmlTextReaderMoveToFirstAttribute(reader_) != 1) return value;
  do {
    if (view(xmlTextReaderConstLocalName(reader_)) == name && classify(xmlTextReaderConstNamespaceUri(reader_)) == ns) {
      value = view(xmlTextReaderConstValue(reader_));
      break;
    }
  } while (xmlTextReaderMoveToNextAttribute(reader_) == 1);
  xmlTextReaderMoveToElement(reader_);
  return value;
}

void XmlStream::skip() {
  if (node_ == Node::Start && !empty_) skipped_ = true;
}

std::string XmlStream::element_text() {
  std::string out;
  if (node_ != Node::Start || empty_) return out;
  int depth = this->depth();
  while (next()) {
    if (node_ == Node::End && this->depth() == depth) break;
    if (node_ == Node::Text) out += text();
  }
  return out;
}

}  // namespace quillnest::convert
