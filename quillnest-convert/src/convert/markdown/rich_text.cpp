#include "convert/markdown/rich_text.hpp"

#include <algorithm>
#include <optional>

#include "convert/markdown/markdown_text.hpp"

namespace quillnest::convert {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The emphasis markers of a style, outermost first; code is written as a
// code span inside them.
std::vector<std::string_view> markers(const TextStyle& s) {
  std::vector<std::string_view> out;
  if (s.strike) out.push_back("~~");
  if (s.bold) out.push_back("**");
  if (s.italic) out.push_back("*");
  return out;
}

class Renderer {
 public:
  explicit Renderer(bool single_line) : single_line_(single_line) {}

  void text(std::string_view text, const TextStyle& style) {
    size_t begin = 0, end = text.size();
    while (begin < end && is_blank(text[begin])) ++begin;
    while (end > begin && is_blank(text[end - 1])) --end;
    if (begin == end) {
      space_ = space_ || !text.empty();
      return;
    }
    if (begin > 0) space_ = true;
    std::string_view core = text.substr(begin, end - begin);
    std::optional<std::string> raised = unicode_script(core, style.script);
    if (raised) core = *raised;
    // A raised or lowered word that has no characters of its kind is a
    // word of its own beside the letters it is set against.
    bool apart = style.script != Script::None && !raised;
    if ((apart || apart_) && last_letter_ && starts_with_letter(core)) space_ = true;
    apart_ = apart;
    std::vector<std::string_view> wanted = markers(style);
    size_t keep = 0;
    while (keep < open_.size() && keep < wanted.size() && open_[keep] == wanted[keep]) ++keep;
    close_to(keep);
    flush_space();
    for (size_t i = keep; i < wanted.size(); ++i) {
      out_ += wanted[i];
      open_.push_back(wanted[i]);
    }
    if (style.code) {
      out_ += code_span(core);
    } else {
      // Line breaks are pieces of their own: white space inside a run,
      // line ends included, is a space.
      append_escaped(out_, one_line(core), line_start_);
    }
    line_start_ = false;
    last_letter_ = ends_with_letter(core);
    space_ = end < text.size();
  }

  void markup(std::string_view markdown) {
    flush_space();
    out_ += markdown;
    line_start_ = false;
    last_letter_ = false;
  }

  void line_break() {
    if (single_line_) {
      space_ = true;
      return;
    }
    close_to(0);
    space_ = false;
    last_letter_ = false;
    // A break at the very start or after another one shows nothing.
    if (line_start_) return;
    out_ += "\\\n";
    line_start_ = true;
  }

  std::string finish() {
    close_to(0);
    while (out_.ends_with("\\\n")) out_.resize(out_.size() - 2);
    return std::move(out_);
  }

 private:
  void close_to(size_t keep) {
    while (open_.size() > keep) {
      out_ += open_.back();
      open_.pop_back();
    }
  }
  void flush_space() {
    if (space_ && !line_start_) out_ += ' ';
    space_ = false;
  }

  bool single_line_;
  std::string out_;
  std::vector<std::string_view> open_;
  bool space_ = false;
  bool line_start_ = true;
  bool last_letter_ = false;  // the text so far ends with a letter
  bool apart_ = false;        // in a raised or lowered word of its own
};

}  // namespace

void RichText::add_text(std::string_view text, TextStyle style) {
  if (text.empty()) return;
  if (!pieces_.empty() && pieces_.back().kind == Kind::Text && pieces_.back().style == style) {
    pieces_.back().text += text;
    return;
  }
  pieces_.push_back({Kind::Text, std::string(text), style});
}

void RichText::append(const RichText& other) {
  for (const Piece& p : other.pieces_) {
    if (p.kind == Kind::Text) add_text(p.text, p.style);
    else pieces_.push_back(p);
  }
}

void RichText::add_break() { pieces_.push_back({Kind::Break, {}, {}}); }

void RichText::add_markup(std::string markdown) {
  if (!markdown.empty()) pieces_.push_back({Kind::Markup, std::move(markdown), {}});
}

std::string RichText::render(bool single_line) const {
  Renderer r(single_line);
  for (const Piece& p : pieces_) {
    switch (p.kind) {
      case Kind::Text: r.text(p.text, p.style); break;
      case Kind::Break: r.line_break(); break;
      case Kind::Markup: r.markup(p.text); break;
    }
  }
  return r.finish();
}

bool RichText::is_code() const {
  bool code = false;
  for (const Piece& p : pieces_) {
    if (p.kind == Kind::Markup) return false;
    if (p.kind != Kind::Text || std::all_of(p.text.begin(), p.text.end(), is_blank)) continue;
    if (!p.style.code) return false;
    code = true;
  }
  return code;
}

std::string RichText::plain() const {
  std::string out;
  for (const Piece& p : pieces_) out += p.kind == Kind::Break ? "\n" : p.text;
  return out;
}

void RichText::add_link(const RichText& text, std::string_view target) { add_around(text, text.render_link(target)); }

void RichText::add_around(const RichText& text, std::string markdown) {
  auto blank_at = [&](const Piece& p, bool front) {
    return p.kind == Kind::Break || (p.kind == Kind::Text && is_blank(front ? p.text.front() : p.text.back()));
  };
  bool leading = !text.pieces_.empty() && blank_at(text.pieces_.front(), true);
  bool trailing = !text.pieces_.empty() && blank_at(text.pieces_.back(), false);
  if (leading) add_text(" ");
  add_markup(std::move(markdown));
  if (trailing) add_text(" ");
}

std::string RichText::render_link(std::string_view target) const {
  std::string text = render(true);
  if (target.empty() || !is_safe_target(target, false)) return text;
  if (text.empty()) append_escaped(text, target, false);
  return "[" + text + "](" + link_destination(target) + ")";
}

}  // namespace quillnest::convert
