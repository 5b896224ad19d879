#include "convert/ooxml/package.hpp"

#include <algorithm>

#include "convert/convert_error.hpp"
#include "convert/xml/xml_stream.hpp"
#include "text/ascii.hpp"

namespace quillnest::convert {

namespace {

std::string_view last_segment(std::string_view uri) {
  size_t slash = uri.rfind('/');
  return slash == std::string_view::npos ? uri : uri.substr(slash + 1);
}

// "word/document.xml" has its relationships in "word/_rels/document.xml.rels".
std::string relationships_part(std::string_view part) {
  size_t slash = part.rfind('/');
  std::string_view folder = slash == std::string_view::npos ? "" : part.substr(0, slash + 1);
  std::string_view name = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return std::string(folder) + "_rels/" + std::string(name) + ".rels";
}

}  // namespace

const Relationship* Relationships::by_id(std::string_view id) const {
  for (const Relationship& r : list_)
    if (r.id == id) return &r;
  return nullptr;
}

const Relationship* Relationships::first_of_type(std::string_view type) const {
  for (const Relationship& r : list_)
    if (r.type == type) return &r;
  return nullptr;
}

std::string resolve_part(std::string_view source, std::string_view target) {
  std::string path = text::percent_decoded(target);
  if (size_t cut = path.find_first_of("#?"); cut != std::string::npos) path.resize(cut);
  std::vector<std::string> segments;
  auto push = [&](std::string_view text) {
    size_t i = 0;
    while (i <= text.size()) {
      size_t end = std::min(text.find('/', i), text.size());
      std::string_view s = text.substr(i, end - i);
      if (s == "..") {
        if (!segments.empty()) segments.pop_back();
      } else if (!s.empty() && s != ".") {
        segments.emplace_back(s);
      }
      i = end + 1;
    }
  };
  if (!path.starts_with('/')) {
    size_t slash = source.rfind('/');
    if (slash != std::string_view::npos) push(source.substr(0, slash));
  }
  push(path);
  std::string out;
  for (const std::string& s : segments) {
    if (!out.empty()) out += '/';
    out += s;
  }
  return out;
}

Relationships Package::relationships(std::string_view part) {
  Relationships out;
  std::string name = part.empty() ? "_rels/.rels" : relationships_part(part);
  if (!zip_.contains(name)) return out;
  ZipEntryStream entry = zip_.open(name);
  XmlStream x(entry, budget());
  while (x.next()) {
    if (x.node() != XmlStream::Node::Start || x.name() != "Relationship") continue;
    Relationship r;
    r.id = x.attribute("Id");
    r.type = last_segment(x.attribute("Type"));
    std::string target = x.attribute("Target");
    r.external = x.attribute("TargetMode") == "External";
    r.target = r.external ? target : resolve_part(part, target);
    out.add(std::move(r));
  }
  return out;
}

std::string Package::main_part(std::string_view fallback) {
  const Relationships rels = relationships("");
  const Relationship* main = rels.first_of_type("officeDocument");
  std::string name = main && !main->external ? main->target : std::string(fallback);
  if (!zip_.contains(name)) throw ConvertError::missing_part(name);
  return name;
}

}  // namespace quillnest::convert
