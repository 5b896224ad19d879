#include "convert/html/page_notes.hpp"

#include <algorithm>

#include "convert/markdown/markdown_text.hpp"
#include "text/ascii.hpp"

namespace quillnest::convert {

std::string NoteIndex::key(std::string_view page, std::string_view id) {
  std::string out(page);
  out += '\n';
  out += id;
  return out;
}

void NoteIndex::add_page(std::string page, PageNotes notes, const Resolve& resolve) {
  Page p;
  p.name = std::move(page);
  for (const PageNotes::Reference& r : notes.references) p.references.push_back(resolve(r.target));
  for (const auto& [id, target] : notes.targets) {
    std::vector<std::string>& keys = p.back[id];
    for (const std::string& link : target.links)
      if (std::optional<NotePlace> place = resolve(link)) keys.push_back(key(place->page, place->id));
  }
  p.notes = std::move(notes);
  page_index_.try_emplace(p.name, pages_.size());
  pages_.push_back(std::move(p));
}

const NoteIndex::Page* NoteIndex::page_named(std::string_view name) const {
  auto at = page_index_.find(name);
  return at == page_index_.end() ? nullptr : &pages_[at->second];
}

const PageNotes::Target* NoteIndex::target(const Page& page, std::string_view id, std::string& found) {
  auto at = page.notes.targets.find(id);
  if (at == page.notes.targets.end()) at = page.notes.targets.find(text::percent_decoded(id));
  if (at == page.notes.targets.end()) return nullptr;
  found = at->first;
  return &at->second;
}

void NoteIndex::number() {
  int next = static_cast<int>(labels_.size()) + 1;
  for (const Page& from : pages_) {
    for (size_t i = 0; i < from.references.size(); ++i) {
      const std::optional<NotePlace>& place = from.references[i];
      if (!place || place->id.empty()) continue;
      const Page* to = page_named(place->page);
      std::string id;
      const PageNotes::Target* target = to ? this->target(*to, place->id, id) : nullptr;
      if (!target || target->holds_heading) continue;
      const PageNotes::Reference& ref = from.notes.references[i];
      std::string own = ref.id.empty() ? std::string() : key(from.name, ref.id);
      const std::vector<std::string>& back = to->back.find(id)->second;
      bool links_back = !own.empty() && std::find(back.begin(), back.end(), own) != back.end();
      if (!ref.noteref && !target->note_like && !links_back) continue;
      if (labels_.try_emplace(key(to->name, id), next).second) ++next;
      if (!own.empty()) references_.insert(own);
    }
  }
}

int NoteIndex::label(const NotePlace& place) const {
  if (labels_.empty()) return 0;
  auto at = labels_.find(key(place.page, place.id));
  if (at == labels_.end()) at = labels_.find(key(place.page, text::percent_decoded(place.id)));
  return at == labels_.end() ? 0 : at->second;
}

bool NoteIndex::is_reference(const NotePlace& place) const {
  return !references_.empty() && (references_.contains(key(place.page, place.id)) ||
                                  references_.contains(key(place.page, text::percent_decoded(place.id))));
}

void NoteIndex::set_text(int label, std::string markdown) { texts_.try_emplace(label, std::move(markdown)); }

std::string NoteIndex::definitions() const {
  std::string out;
  for (const auto& [label, text] : texts_) {
    std::string definition = note_definition(label, text);
    if (definition.empty()) continue;
    if (!out.empty()) out += "\n\n";
    out += definition;
  }
  return out;
}

}  // namespace quillnest::convert
