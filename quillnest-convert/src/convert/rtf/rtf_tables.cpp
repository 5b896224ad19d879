#include "convert/rtf/rtf_tables.hpp"

#include <algorithm>

#include "convert/office/style_names.hpp"
#include "convert/rtf/code_pages.hpp"

namespace quillnest::convert {

namespace {

// Styles based on styles based on ... a document may loop them.
constexpr int kMaxChain = 16;

// Appends `text` to a table entry's name, which ends at its first ";".
void append_name(std::string& name, bool& named, std::string_view text) {
  if (named) return;
  size_t end = text.find(';');
  name.append(text.substr(0, end));
  named = end != std::string_view::npos;
}

}  // namespace

void RtfFonts::begin(int id) { current_ = &fonts_[id]; }

void RtfFonts::charset(int charset) {
  if (!current_) return;
  current_->charset = charset;
  resolve(*current_);
}

void RtfFonts::code_page(int page) {
  if (!current_) return;
  current_->code_page = page;
  resolve(*current_);
}

void RtfFonts::name(std::string_view text) {
  if (!current_ || current_->named) return;
  append_name(current_->name, current_->named, text);
  resolve(*current_);
}

void RtfFonts::resolve(Entry& e) {
  e.font.code_page = e.code_page > 0 ? e.code_page : charset_code_page(e.charset);
  e.font.monospace = is_monospace_font(e.name);
}

RtfFonts::Font RtfFonts::font(int id) const {
  auto it = fonts_.find(id);
  return it == fonts_.end() ? Font{} : it->second.font;
}

void RtfStyles::begin() {
  entry_ = {};
  open_ = true;
}

void RtfStyles::paragraph_style(int id) {
  entry_.id = id;
  entry_.character = false;
}

void RtfStyles::character_style(int id) {
  entry_.id = id;
  entry_.character = true;
}

void RtfStyles::based_on(int id) { entry_.style.based_on = id; }
void RtfStyles::outline(int level) { entry_.style.outline = level; }
void RtfStyles::monospace(bool on) { entry_.style.monospace = on; }
void RtfStyles::name(std::string_view text) { append_name(entry_.style.name, entry_.named, text); }

void RtfStyles::end() {
  if (!open_) return;
  open_ = false;
  auto& styles = entry_.character ? character_styles_ : paragraph_styles_;
  styles[entry_.id] = std::move(entry_.style);
  resolved_.clear();
}

RtfStyles::Paragraph RtfStyles::paragraph(int id) const {
  if (auto it = resolved_.find(id); it != resolved_.end()) return it->second;
  auto find = [&](int at) -> const Style* {
    auto it = paragraph_styles_.find(at);
    return it == paragraph_styles_.end() ? nullptr : &it->second;
  };
  StyleChain chain;
  bool monospace = false;
  const Style* s = find(id);
  for (int hops = 0; s && hops < kMaxChain; ++hops, s = find(s->based_on)) {
    chain.add(s->name, s->outline);
    monospace = monospace || s->monospace;
  }
  Paragraph out{chain.heading, chain.code || monospace, chain.quote};
  resolved_.emplace(id, out);
  return out;
}

bool RtfStyles::code_character(int id) const {
  auto it = character_styles_.find(id);
  return it != character_styles_.end() && (is_code_character_style(it->second.name) || it->second.monospace);
}

void RtfLists::begin_list() {
  lists_.emplace_back();
  indexed_ = false;
  by_ls_.clear();
}

void RtfLists::begin_level() {
  if (!lists_.empty()) lists_.back().levels.emplace_back();
}

void RtfLists::level_format(int format) {
  if (!lists_.empty() && !lists_.back().levels.empty()) lists_.back().levels.back().format = format;
}

void RtfLists::level_start(int start) {
  if (!lists_.empty() && !lists_.back().levels.empty())
    lists_.back().levels.back().start = static_cast<std::uint64_t>(std::max(start, 0));
}

void RtfLists::list_id(int id) {
  if (!lists_.empty()) lists_.back().id = id;
}

void RtfLists::begin_override() {
  overrides_.emplace_back();
  indexed_ = false;
  by_ls_.clear();
}

void RtfLists::override_list(int id) {
  if (!overrides_.empty()) overrides_.back().list = id;
}

void RtfLists::override_number(int ls) {
  if (!overrides_.empty()) overrides_.back().ls = ls;
}

const RtfLists::Level* RtfLists::level(int ls, int level) const {
  if (!indexed_) {
    indexed_ = true;
    for (const Override& o : overrides_)
      for (const List& l : lists_)
        if (l.id == o.list) by_ls_.emplace(o.ls, &l);
  }
  auto it = by_ls_.find(ls);
  if (it == by_ls_.end() || it->second->levels.empty()) return nullptr;
  const std::vector<Level>& levels = it->second->levels;
  return &levels[std::min(static_cast<size_t>(std::max(level, 0)), levels.size() - 1)];
}

RtfLists::Marker RtfLists::marker(int ls, int level) const {
  const Level* l = this->level(ls, level);
  if (!l) return {};
  return {l->format != 255, l->format != 23 && l->format != 255, l->start};
}

std::uint64_t RtfLists::next_number(int ls, int level) { return numbers_[ls].next(level, marker(ls, level).start); }

}  // namespace quillnest::convert
