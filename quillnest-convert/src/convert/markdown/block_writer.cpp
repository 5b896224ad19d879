#include "convert/markdown/block_writer.hpp"

#include <algorithm>

namespace quillnest::convert {

namespace {

std::string_view trim_line_ends(std::string_view s) {
  while (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  return s;
}

}  // namespace

void BlockWriter::begin(Last kind) {
  if (last_ == Last::Code && kind != Last::Code) flush_code();
  if (kind != Last::ListItem) list_widths_.clear();
  if (!out_.empty()) {
    if (kind == Last::ListItem && last_ == Last::ListItem) out_ += '\n';
    else if (kind == Last::Quote && last_ == Last::Quote) out_ += "\n>\n";
    else out_ += "\n\n";
  }
  last_ = kind;
}

void BlockWriter::flush_code() {
  std::string_view code = trim_line_ends(code_);
  // begin() already separated the fence from the block before it.
  out_ += trim_line_ends(code_fence(code, ""));
  code_.clear();
}

void BlockWriter::paragraph(const RichText& text) {
  std::string body = text.render();
  if (body.empty()) {
    // A trailing one is dropped with the fence.
    if (last_ == Last::Code) code_ += '\n';
    return;
  }
  begin(Last::Block);
  out_ += body;
}

void BlockWriter::heading(int level, const RichText& text) {
  std::string body = text.render(true);
  if (body.empty()) return;
  // A closing "#" run would be read as part of the heading's markup.
  if (body.back() == '#' && (body.size() < 2 || body[body.size() - 2] != '\\')) body.insert(body.size() - 1, "\\");
  begin(Last::Block);
  out_.append(static_cast<size_t>(std::clamp(level, 1, 6)), '#');
  out_ += ' ';
  out_ += body;
}

void BlockWriter::list_item(int level, bool ordered, std::uint64_t number, const RichText& text) {
  std::string body = text.render();
  if (body.empty()) return;
  bool continues = last_ == Last::ListItem;
  begin(Last::ListItem);
  if (!continues) list_widths_.clear();
  size_t depth = std::min(static_cast<size_t>(std::max(level, 0)), list_widths_.size());
  list_widths_.resize(depth);
  size_t indent = 0;
  for (size_t w : list_widths_) indent += w;
  std::string marker = ordered ? std::to_string(std::min<std::uint64_t>(number, 999'999'999)) + "." : "-";
  list_widths_.push_back(marker.size() + 1);
  std::string pad(indent, ' ');
  out_ += prefix_lines(body, pad + marker + " ", pad + std::string(marker.size() + 1, ' '), "");
}

void BlockWriter::code_line(std::string_view line) {
  if (last_ != Last::Code) {
    if (line.empty()) return;  // a fence begins with its first line of code
    begin(Last::Code);
  }
  code_ += line;
  code_ += '\n';
}

void BlockWriter::code(const RichText& text) {
  std::string code = text.plain();
  size_t i = 0;
  while (i <= code.size()) {
    size_t end = std::min(code.find('\n', i), code.size());
    code_line(std::string_view(code).substr(i, end - i));
    i = end + 1;
  }
}

void BlockWriter::quote(const RichText& text) {
  std::string body = text.render();
  if (body.empty()) return;
  begin(Last::Quote);
  out_ += prefix_lines(body, "> ", "> ", ">");
}

void BlockWriter::table(const PipeTable& table) { block(table.render()); }

void BlockWriter::rule() { block("---"); }

void BlockWriter::block(std::string_view markdown) {
  markdown = trim_line_ends(markdown);
  if (markdown.empty()) return;
  begin(Last::Block);
  out_ += markdown;
}

void BlockWriter::append(BlockWriter&& other) { block(other.finish()); }

void BlockWriter::append_quoted(BlockWriter&& other) {
  std::string body = other.finish();
  block(prefix_lines(trim_line_ends(body), "> ", "> ", ">"));
}

void BlockWriter::note(int label, std::string_view markdown) { block(note_definition(label, markdown)); }

std::string BlockWriter::finish() {
  if (last_ == Last::Code) flush_code();
  last_ = Last::None;
  list_widths_.clear();
  std::string out = std::move(out_);
  out_.clear();
  if (!out.empty()) out += '\n';
  return out;
}

}  // namespace quillnest::convert
