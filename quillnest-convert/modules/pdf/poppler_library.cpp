// The PDF reader's table over poppler: the only code that links it.
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cstring>
#include <memory>

#include "convert/pdf/pdf_library.hpp"

namespace quillnest::convert {

struct PdfDocument {
  std::unique_ptr<poppler::document> doc;
};

struct PdfPage {
  std::unique_ptr<poppler::page> page;
};

namespace {

PdfDocument* load(std::string_view bytes) {
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  return doc ? new PdfDocument{std::move(doc)} : nullptr;
}

void free_document(PdfDocument* document) { delete document; }

bool is_locked(const PdfDocument& document) { return document.doc->is_locked(); }

int page_count(const PdfDocument& document) { return document.doc->pages(); }

PdfPage* open_page(PdfDocument& document, int index) {
  std::unique_ptr<poppler::page> page(document.doc->create_page(index));
  return page ? new PdfPage{std::move(page)} : nullptr;
}

void free_page(PdfPage* page) { delete page; }

std::string page_text(const PdfPage& page) {
  poppler::byte_array utf8 =
      page.page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
  return std::string(utf8.data(), utf8.size());
}

std::vector<PageWord> page_words(const PdfPage& page) {
  std::vector<PageWord> words;
  for (const poppler::text_box& box : page.page->text_list()) {
    poppler::byte_array word = box.text().to_utf8();
    poppler::rectf at = box.bbox();
    words.push_back({std::string(word.data(), word.size()), at.left(), at.top(), at.right(), at.bottom()});
  }
  return words;
}

bool render_gray(const PdfPage& page, double dpi, GrayImage& out) {
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  poppler::image image = renderer.render_page(page.page.get(), dpi, dpi);
  if (!image.is_valid()) return false;
  out.width = image.width();
  out.height = image.height();
  out.stride = image.bytes_per_row();
  out.pixels.resize(static_cast<size_t>(out.height) * static_cast<size_t>(out.stride));
  if (!out.pixels.empty()) std::memcpy(out.pixels.data(), image.const_data(), out.pixels.size());
  return true;
}

}  // namespace

}  // namespace quillnest::convert

extern "C" __attribute__((visibility("default"))) const quillnest::convert::PdfLibrary* quillnest_pdf_library() {
  using namespace quillnest::convert;
  static const PdfLibrary library = [] {
    // A broken file makes poppler talk on standard error; its faults reach
    // the user as the conversion's error instead.
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    return PdfLibrary{PdfLibrary::kVersion, load,      free_document, is_locked,  page_count,
                      open_page,          free_page, page_text,     page_words, render_gray};
  }();
  return &library;
}
