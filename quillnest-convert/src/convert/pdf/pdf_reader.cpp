// PDF to Markdown: the text of every page in reading order, its paragraphs
// kept. A page without text that shows something (a scan, a drawing) can
// only be read by OCR, which the converter does not do: such pages fail
// the conversion with the pages named. A page that shows nothing at all is
// passed over.
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "convert/convert_error.hpp"
#include "convert/markdown/markdown_text.hpp"
#include "convert/readers.hpp"

namespace quillnest::convert {

namespace {

void silence_poppler() {
  static std::once_flag once;
  // A broken file makes poppler talk on standard error; its faults reach
  // the user as the conversion's error instead.
  std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

bool is_blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\f' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\f' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The page's lines as paragraphs: lines of one paragraph stay together,
// blank lines between paragraphs shrink to one.
void append_page(std::string& out, std::string_view text) {
  bool first = true;
  bool blank_pending = false;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find('\n', i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim(text.substr(i, end - i));
    i = end + 1;
    if (line.empty()) {
      blank_pending = true;
      continue;
    }
    if (!first) out += blank_pending ? "\n\n" : "\n";
    first = false;
    blank_pending = false;
    append_escaped(out, line, true);
  }
}

// Renders the page small and looks for any mark on it.
bool shows_anything(const poppler::page& page) {
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  poppler::image image = renderer.render_page(&page, 18, 18);
  if (!image.is_valid()) return true;  // unknown: count it as needing OCR
  const char* data = image.const_data();
  for (int y = 0; y < image.height(); ++y) {
    const char* row = data + static_cast<size_t>(y) * image.bytes_per_row();
    for (int x = 0; x < image.width(); ++x)
      if (static_cast<unsigned char>(row[x]) < 0xF0) return true;
  }
  return false;
}

}  // namespace

std::string read_pdf(std::string_view bytes, Format, Budget& budget) {
  silence_poppler();
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) budget.check_input(INT32_MAX + 1ull);
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  if (!doc) throw ConvertError::malformed("not a readable PDF file");
  if (doc->is_locked()) throw ConvertError::encrypted();
  int pages = doc->pages();
  if (pages <= 0) throw ConvertError::malformed("the document has no pages");
  budget.add_items(static_cast<std::uint64_t>(pages));

  std::string out;
  std::vector<std::uint32_t> without_text;
  for (int n = 0; n < pages; ++n) {
    budget.check_time();
    std::unique_ptr<poppler::page> page(doc->create_page(n));
    if (!page) throw ConvertError::malformed("page " + std::to_string(n + 1), "the page cannot be read");
    poppler::byte_array utf8 = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    std::string_view text(utf8.data(), utf8.size());
    if (is_blank(text)) {
      without_text.push_back(static_cast<std::uint32_t>(n + 1));
      continue;
    }
    if (!out.empty()) out += "\n\n";
    append_page(out, text);
    budget.add_expanded(text.size());
  }

  if (without_text.size() == static_cast<size_t>(pages)) throw ConvertError::needs_ocr(without_text, pages);
  // Among pages with text, a page without is a scan or a drawing only when
  // it shows something.
  std::vector<std::uint32_t> need_ocr;
  for (std::uint32_t number : without_text) {
    budget.check_time();
    std::unique_ptr<poppler::page> page(doc->create_page(static_cast<int>(number) - 1));
    if (shows_anything(*page)) need_ocr.push_back(number);
  }
  if (!need_ocr.empty()) throw ConvertError::needs_ocr(need_ocr, pages);
  if (!out.empty()) out += '\n';
  return out;
}

}  // namespace quillnest::convert
