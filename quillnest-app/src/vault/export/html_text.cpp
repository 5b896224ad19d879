#include "vault/export/html_text.hpp"

#include <array>
#include <utility>

#include "text/html_escape.hpp"
#include "vault/white_space.hpp"

namespace quillnest::vault {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether "<" + `name` (name in lower case) starts at `at`, letters compared
// without regard to ASCII case.
bool opens_tag(std::string_view html, size_t at, std::string_view name) {
  if (html.size() - at - 1 < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (ascii_lower(html[at + 1 + i]) != name[i]) return false;
  return true;
}

size_t find_open_tag(std::string_view html, std::string_view name) {
  for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1))
    if (opens_tag(html, at, name)) return at;
  return std::string_view::npos;
}

// End of the tag that starts at `at` (just past its ">"); double-quoted
// attribute values may hold ">". The end of the text when it never closes.
size_t tag_end(std::string_view html, size_t at) {
  bool quoted = false;
  for (size_t i = at + 1; i < html.size(); ++i) {
    if (html[i] == '"') quoted = !quoted;
    else if (html[i] == '>' && !quoted) return i + 1;
  }
  return html.size();
}

bool is_math_open(std::string_view html, size_t at) {
  if (!opens_tag(html, at, "math")) return false;
  if (html.size() - at == 5) return true;
  char next = html[at + 5];
  return next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\n';
}

// The text of `inner` with every tag removed. A formula is typeset twice,
// as visible HTML and as a MathML copy for assistive technology; only the
// visible one is kept, or its letters would show up twice.
std::string strip_markup(std::string_view inner) {
  std::string out;
  out.reserve(inner.size());
  size_t at = 0;
  while (at < inner.size()) {
    size_t lt = inner.find('<', at);
    if (lt == std::string_view::npos) lt = inner.size();
    out.append(inner, at, lt - at);
    if (lt == inner.size()) break;
    if (is_math_open(inner, lt)) {
      size_t close = inner.find("</math>", lt);
      at = close == std::string_view::npos ? inner.size() : close + 7;
    } else {
      at = tag_end(inner, lt);
    }
  }
  return out;
}

// One pass: each reference is decoded once, so "&amp;lt;" gives "&lt;".
std::string decode_references(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, char>, 6> kReferences{{
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}}};
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    size_t amp = text.find('&', at);
    if (amp == std::string_view::npos) amp = text.size();
    out.append(text, at, amp - at);
    if (amp == text.size()) break;
    at = amp + 1;
    out += '&';
    for (const auto& [reference, character] : kReferences) {
      if (text.substr(amp).starts_with(reference)) {
        out.back() = character;
        at = amp + reference.size();
        break;
      }
    }
  }
  return out;
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  text::append_html_escaped(out, text);
  return out;
}

std::optional<std::string> heading_text(std::string_view html, std::string_view tag) {
  return heading_text_at(html, find_open_tag(html, tag), tag);
}

void note_heading_start(std::string_view html, size_t at, HeadingStarts& starts) {
  if (html.size() - at < 3 || ascii_lower(html[at + 1]) != 'h') return;
  size_t* by_level[] = {&starts.h1, &starts.h2, &starts.h3};
  char level = html[at + 2];
  if (level >= '1' && level <= '3' && *by_level[level - '1'] == std::string_view::npos) *by_level[level - '1'] = at;
}

std::optional<std::string> heading_text_at(std::string_view html, size_t open, std::string_view tag) {
  if (open == std::string_view::npos) return std::nullopt;
  size_t gt = html.find('>', open);
  if (gt == std::string_view::npos) return std::nullopt;
  std::string closing = "</" + std::string(tag) + ">";
  size_t close = html.find(closing, gt);
  if (close == std::string_view::npos) return std::nullopt;
  std::string text = decode_references(strip_markup(html.substr(gt + 1, close - gt - 1)));
  return std::string(trim_white_space(text));
}

}  // namespace quillnest::vault
