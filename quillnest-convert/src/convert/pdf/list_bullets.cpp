#include "convert/pdf/list_bullets.hpp"

#include <deque>
#include <limits>
#include <optional>

namespace quillnest::convert {

namespace {

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The bullets of word processors, the symbol fonts' private ones among them.
bool is_bullet(std::string_view s) {
  for (std::string_view b : {"\u2022", "\u25E6", "\u25AA", "\u25AB", "\u25A0", "\u25A1", "\u25CF", "\u25CB", "\u2023",
                             "\u2043", "\u2219", "\u00B7", "\uF0B7", "\uF0A7", "\uF0D8", "\uF076", "\uF0FC", "\u27A2"})
    if (s == b) return true;
  return false;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = text.find('\n', i);
    if (end == std::string_view::npos) end = text.size();
    out.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

// The first word to the right of `bullet` on its line.
std::string word_beside(const PageWord& bullet, const std::vector<PageWord>& words) {
  const PageWord* best = nullptr;
  double height = bullet.bottom - bullet.top;
  for (const PageWord& w : words) {
    double middle = (w.top + w.bottom) / 2;
    bool same_line = middle > bullet.top - height / 2 && middle < bullet.bottom + height / 2;
    if (&w == &bullet || !same_line || w.left < bullet.right - height / 4 || is_bullet(trim(w.text))) continue;
    if (!best || w.left < best->left) best = &w;
  }
  return best ? best->text : std::string();
}

bool begins_with_word(std::string_view line, std::string_view word) {
  return !word.empty() && line.starts_with(word) && (line.size() == word.size() || line[word.size()] == ' ');
}

}  // namespace

bool has_lone_bullet(std::string_view page_text) {
  for (std::string_view line : lines_of(page_text))
    if (is_bullet(trim(line))) return true;
  return false;
}

std::string join_lone_bullets(std::string_view page_text, const std::vector<PageWord>& words) {
  std::vector<const PageWord*> bullets;
  for (const PageWord& w : words)
    if (is_bullet(trim(w.text))) bullets.push_back(&w);
  struct Pending {
    std::string_view bullet;
    std::string word;
  };
  std::deque<Pending> pending;  // bullets read, their items not yet
  size_t next_bullet = 0;
  std::string out;
  out.reserve(page_text.size());
  auto put = [&](std::string_view line) {
    out += line;
    out += '\n';
  };
  for (std::string_view raw : lines_of(page_text)) {
    std::string_view line = trim(raw);
    if (is_bullet(line)) {
      if (next_bullet >= bullets.size()) return std::string(page_text);
      std::string word = word_beside(*bullets[next_bullet++], words);
      if (word.empty()) put(raw);
      else pending.push_back({line, std::move(word)});
    } else if (!pending.empty() && begins_with_word(line, pending.front().word)) {
      out += pending.front().bullet;
      out += ' ';
      put(line);
      pending.pop_front();
    } else if (!pending.empty() && line.empty()) {
      // The gap between the column of bullets and that of their items.
    } else {
      put(raw);
    }
  }
  if (!pending.empty()) return std::string(page_text);
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace quillnest::convert
