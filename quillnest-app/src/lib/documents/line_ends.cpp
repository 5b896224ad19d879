#include "documents/line_ends.hpp"

#include <cstddef>

namespace quillnest::documents {

LfText to_lf(std::string_view file_text) {
  LfText out{std::string(), LineEnds::Lf};
  out.text.reserve(file_text.size());
  std::size_t lf = 0, crlf = 0, cr = 0;
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < file_text.size(); ++i) {
    if (file_text[i] == '\n') {
      ++lf;
    } else if (file_text[i] == '\r') {
      out.text.append(file_text.substr(run, i - run));
      out.text += '\n';
      if (i + 1 < file_text.size() && file_text[i + 1] == '\n') {
        ++crlf;
        ++i;
      } else {
        ++cr;
      }
      run = i + 1;
    }
  }
  out.text.append(file_text.substr(run));
  if (crlf > lf && crlf >= cr) out.style = LineEnds::CrLf;
  else if (cr > lf && cr > crlf) out.style = LineEnds::Cr;
  return out;
}

std::string with_line_ends(std::string_view lf_text, LineEnds style) {
  if (style == LineEnds::Lf) return std::string(lf_text);
  const std::string_view end = style == LineEnds::CrLf ? "\r\n" : "\r";
  std::string out;
  out.reserve(lf_text.size() + (style == LineEnds::CrLf ? lf_text.size() / 16 : 0));
  std::size_t run = 0;
  for (std::size_t i = lf_text.find('\n'); i != std::string_view::npos; i = lf_text.find('\n', run)) {
    out.append(lf_text.substr(run, i - run));
    out.append(end);
    run = i + 1;
  }
  out.append(lf_text.substr(run));
  return out;
}

}  // namespace quillnest::documents
