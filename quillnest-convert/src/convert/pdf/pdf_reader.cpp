// PDF to Markdown: the text of every page in reading order, its paragraphs
// and list bullets kept. A page without text that shows something (a scan, a drawing) can
// only be read by OCR, which the converter does not do: the note marks it
// with a line of its own where it stood, and a document without any text
// fails the conversion with the pages named. A page that shows nothing at
// all is passed over. Poppler does the reading, from the module that links
// it (pdf_module.hpp).
#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "convert/convert_error.hpp"
#include "convert/markdown/markdown_text.hpp"
#include "convert/pdf/list_bullets.hpp"
#include "convert/pdf/pdf_module.hpp"
#include "convert/readers.hpp"

namespace quillnest::convert {

namespace {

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

struct DocumentFree {
  void operator()(PdfDocument* d) const { pdf_library().free_document(d); }
};
struct PageFree {
  void operator()(PdfPage* p) const { pdf_library().free_page(p); }
};
using Document = std::unique_ptr<PdfDocument, DocumentFree>;
using Page = std::unique_ptr<PdfPage, PageFree>;

Document load(std::string_view bytes) { return Document(pdf_library().load(bytes)); }

Page open_page(PdfDocument& doc, int n) { return Page(pdf_library().open_page(doc, n)); }

// Renders the page small and looks for any mark on it.
bool shows_anything(const PdfPage& page) {
  GrayImage image;
  if (!pdf_library().render_gray(page, 18, image)) return true;  // unknown: count it as needing OCR
  for (int y = 0; y < image.height; ++y) {
    const unsigned char* row = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.stride);
    for (int x = 0; x < image.width; ++x)
      if (row[x] < 0xF0) return true;
  }
  return false;
}

// The page's text; bullets the reading order left on lines of their own
// go back to their items, where the place of its words tells them.
std::string page_text(const PdfPage& page) {
  std::string text = pdf_library().page_text(page);
  if (!has_lone_bullet(text)) return text;
  return join_lone_bullets(text, pdf_library().page_words(page));
}

// Long documents are read by several threads, each on a document of its
// own (poppler shares nothing between documents), pages in runs.
constexpr int kPagesPerThread = 64;
constexpr unsigned kMaxThreads = 4;

// The text of every page, "" for a page without any.
std::vector<std::string> page_texts(std::string_view bytes, PdfDocument& doc, int pages, Budget& budget) {
  std::vector<std::string> texts(static_cast<size_t>(pages));
  auto read_run = [&](PdfDocument& d, int begin, int end) {
    for (int n = begin; n < end; ++n) {
      budget.check_time();
      Page page = open_page(d, n);
      if (!page) throw ConvertError::malformed("page " + std::to_string(n + 1), "the page cannot be read");
      std::string text = page_text(*page);
      if (!is_blank(text)) texts[static_cast<size_t>(n)] = std::move(text);
    }
  };
  unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMaxThreads);
  threads = std::min<unsigned>(threads, static_cast<unsigned>(pages / kPagesPerThread) + 1);
  if (threads == 1) {
    read_run(doc, 0, pages);
    return texts;
  }
  std::vector<std::exception_ptr> errors(threads);
  std::vector<std::thread> workers;
  int per_thread = (pages + static_cast<int>(threads) - 1) / static_cast<int>(threads);
  for (unsigned t = 1; t < threads; ++t) {
    workers.emplace_back([&, t] {
      try {
        Document own = load(bytes);
        if (!own || pdf_library().is_locked(*own)) throw ConvertError::malformed("not a readable PDF file");
        int begin = static_cast<int>(t) * per_thread;
        read_run(*own, begin, std::min(pages, begin + per_thread));
      } catch (...) {
        errors[t] = std::current_exception();
      }
    });
  }
  try {
    read_run(doc, 0, std::min(pages, per_thread));
  } catch (...) {
    errors[0] = std::current_exception();
  }
  for (std::thread& w : workers) w.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
  return texts;
}

}  // namespace

std::string read_pdf(std::string_view bytes, Format, Budget& budget, Pictures&) {
  const PdfLibrary& pdf = pdf_library();
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) budget.check_input(INT32_MAX + 1ull);
  Document doc = load(bytes);
  if (!doc) throw ConvertError::malformed("not a readable PDF file");
  if (pdf.is_locked(*doc)) throw ConvertError::encrypted();
  int pages = pdf.page_count(*doc);
  if (pages <= 0) throw ConvertError::malformed("the document has no pages");
  budget.add_items(static_cast<std::uint64_t>(pages));

  std::vector<std::string> texts = page_texts(bytes, *doc, pages, budget);
  if (std::all_of(texts.begin(), texts.end(), [](const std::string& t) { return t.empty(); })) {
    std::vector<std::uint32_t> all(static_cast<size_t>(pages));
    for (size_t n = 0; n < all.size(); ++n) all[n] = static_cast<std::uint32_t>(n + 1);
    throw ConvertError::needs_ocr(all, pages);
  }
  std::string out;
  for (size_t n = 0; n < texts.size(); ++n) {
    if (texts[n].empty()) {
      budget.check_time();
      Page page = open_page(*doc, static_cast<int>(n));
      if (!page || !shows_anything(*page)) continue;
      if (!out.empty()) out += "\n\n";
      out += "（第 " + std::to_string(n + 1) + " 页为图片，未识别文字）";
      continue;
    }
    if (!out.empty()) out += "\n\n";
    append_page(out, texts[n]);
    budget.add_expanded(texts[n].size());
    std::string().swap(texts[n]);
  }
  if (!out.empty()) out += '\n';
  return out;
}

}  // namespace quillnest::convert
