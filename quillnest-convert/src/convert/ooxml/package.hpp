// The open packaging conventions beneath DOCX, PPTX and XLSX: parts in a
// ZIP archive, found through relationship parts rather than by name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/zip/zip_archive.hpp"

namespace quillnest::convert {

struct Relationship {
  std::string id;
  std::string type;    // the last segment of the type URI ("officeDocument", "slide", ...)
  std::string target;  // a part name for internal targets, the URI as written for external ones
  bool external = false;
};

class Relationships {
 public:
  const Relationship* by_id(std::string_view id) const;
  const Relationship* first_of_type(std::string_view type) const;
  void add(Relationship r) { list_.push_back(std::move(r)); }

 private:
  std::vector<Relationship> list_;
};

class Package {
 public:
  Package(std::string_view bytes, Budget& budget) : zip_(bytes, budget) {}

  ZipArchive& zip() { return zip_; }
  Budget& budget() { return zip_.budget(); }

  // The relationships of `part` ("" for the package's own); none when the
  // part has no relationship part.
  Relationships relationships(std::string_view part);
  // The document's main part, named by the package relationships; the
  // usual name `fallback` when they name none. "missing required part"
  // when no such part exists.
  std::string main_part(std::string_view fallback);

 private:
  ZipArchive zip_;
};

// The part a relative `target` of `source` names: resolved against the
// source part's folder, "." and ".." applied, percent escapes decoded.
std::string resolve_part(std::string_view source, std::string_view target);

}  // namespace quillnest::convert
